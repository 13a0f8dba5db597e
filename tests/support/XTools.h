#pragma once

#include <QByteArray>
#include <QProcess>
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
