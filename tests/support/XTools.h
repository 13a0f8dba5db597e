#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <xcb/xcb.h>

// Small helpers of the tests that drive the real program on their own X
// display: outside tools run to their end, and the display's selections.

// Runs a program to its end (20 s at most); its standard output, trimmed.
inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Real input and window queries on the display.
inline void xdo(const QStringList &args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

// Whether some client owns the X selection of that name (a tray host owns
// _NET_SYSTEM_TRAY_S0 once it takes icons).
inline bool selectionOwned(const QByteArray &name)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        if (xcb_intern_atom_reply_t *atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr)) {
            if (xcb_get_selection_owner_reply_t *owner =
                    xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)) {
                owned = owner->owner != XCB_NONE;
                std::free(owner);
            }
            std::free(atom);
        }
    }
    xcb_disconnect(c);
    return owned;
}

// The distinct colours a window shows on the screen: a picture has many, an
// empty tray icon only the one of the panel behind it.
inline int coloursShown(const QString &window)
{
    QSet<quint32> colours;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t id = window.toUInt();
        if (xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {
            xcb_get_image_reply_t *image = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width, geometry->height, ~0u),
                nullptr);
            // Depth 24 and 32 both hold a pixel in 32 bits.
            if (image && geometry->depth >= 24) {
                const auto *pixels = reinterpret_cast<const quint32 *>(xcb_get_image_data(image));
                for (int i = 0; i < xcb_get_image_data_length(image) / 4; ++i)
                    colours.insert(pixels[i] & 0xffffff);
            }
            std::free(image);
            std::free(geometry);
        }
    }
    xcb_disconnect(c);
    return colours.size();
}
