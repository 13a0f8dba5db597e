#pragma once

#include <QVector>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>

// The X server's keyboard mapping (keysyms of every keycode) and modifier
// mapping, taken when it is made; restore() puts back whatever a test changed
// since, so that the next test finds the server as it was.
class KeyboardMappingGuard
{
public:
    explicit KeyboardMappingGuard(xcb_connection_t *connection) : c(connection) { saved = read(); }

    // True when something had to be put back; the server then tells every
    // client (MappingNotify) as for any other change.
    bool restore()
    {
        const Mapping now = read();
        bool changed = false;
        if (normalised(now) != normalised(saved)) {
            xcb_change_keyboard_mapping(c, uint8_t(saved.keycodeCount), saved.firstKeycode, uint8_t(saved.perKeycode),
                                        saved.keysyms.constData());
            changed = true;
        }
        if (now.modifiers != saved.modifiers) {
            // Busy while one of the keys involved is held down: try again.
            for (int attempt = 0; attempt < 50; ++attempt) {
                xcb_set_modifier_mapping_reply_t *reply = xcb_set_modifier_mapping_reply(
                    c,
                    xcb_set_modifier_mapping(c, uint8_t(saved.perModifier), saved.modifiers.constData()),
                    nullptr);
                const bool busy = reply && reply->status == XCB_MAPPING_STATUS_BUSY;
                std::free(reply);
                if (!busy)
                    break;
            }
            changed = true;
        }
        xcb_flush(c);
        return changed;
    }

private:
    struct Mapping
    {
        xcb_keycode_t firstKeycode = 0;
        int keycodeCount = 0;
        int perKeycode = 0;
        QVector<xcb_keysym_t> keysyms;
        int perModifier = 0;
        QVector<xcb_keycode_t> modifiers;
    };

    Mapping read() const
    {
        Mapping m;
        const xcb_setup_t *setup = xcb_get_setup(c);
        m.firstKeycode = setup->min_keycode;
        m.keycodeCount = setup->max_keycode - setup->min_keycode + 1;
        if (xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
                c, xcb_get_keyboard_mapping(c, m.firstKeycode, uint8_t(m.keycodeCount)), nullptr)) {
            m.perKeycode = reply->keysyms_per_keycode;
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
            m.keysyms = QVector<xcb_keysym_t>(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
            std::free(reply);
        }
        if (xcb_get_modifier_mapping_reply_t *reply =
                xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
            m.perModifier = reply->keycodes_per_modifier;
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
            m.modifiers = QVector<xcb_keycode_t>(codes, codes + xcb_get_modifier_mapping_keycodes_length(reply));
            std::free(reply);
        }
        return m;
    }

    // Each keycode's symbols without the trailing NoSymbol: the server pads
    // every keycode to the widest one it has ever been given.
    static QVector<QVector<xcb_keysym_t>> normalised(const Mapping &m)
    {
        QVector<QVector<xcb_keysym_t>> keys;
        for (int k = 0; m.perKeycode > 0 && k < m.keycodeCount; ++k) {
            QVector<xcb_keysym_t> syms = m.keysyms.mid(k * m.perKeycode, m.perKeycode);
            while (!syms.isEmpty() && syms.last() == XCB_NO_SYMBOL)
                syms.removeLast();
            keys.append(syms);
        }
        return keys;
    }

    xcb_connection_t *c;
    Mapping saved;
};
