/*
 * Tracks whether an X11 compositing manager runs by watching who owns one selection. The
 * constructor interns the selection's atom, subscribes to owner changes through XFIXES and then
 * reads the current owner. After that the native event filter updates the cached answer and emits
 * runningChanged when it flips, so isRunning needs no round trip to the server.
 */
#include "system/Compositor.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QX11Info>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs
// (the freedesktop.org window manager hints); the XFIXES extension tells
// every client that asks when its owner changes.
class X11Compositor : public Compositor, public QAbstractNativeEventFilter
{
public:
    X11Compositor()
    {
        // Another platform plugin (offscreen) has no X server and nothing to mend.
        c = QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
        // Without a connection, running keeps its initial true and selectionEvent stays 0, which
        // tells the destructor that no filter was installed.
        if (!c)
            return;
        // Screen 0 gives _NET_WM_CM_S0. The atom is created if it does not exist yet, so a manager
        // that starts later can still be noticed.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(QX11Info::appScreen());
        if (xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr)) {
            selection = reply->atom;
            std::free(reply);
        }
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (selection != XCB_NONE && xfixes && xfixes->present) {
            // XFIXES wants the version negotiated before its other requests; the reply itself is
            // only freed.
            std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
            selectionEvent = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            xcb_xfixes_select_selection_input(c, xcb_window_t(QX11Info::appRootWindow()), selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        // Asked after the subscription, so that an owner change in between still arrives as an
        // event.
        running = ownerExists();
        xcb_flush(c);
    }

    ~X11Compositor() override
    {
        // The platform instance is a static and may outlive the application object.
        if (selectionEvent != 0 && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool isRunning() const override { return running; }

    bool nativeEventFilter(const QByteArray &, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events that a client sent with SendEvent; the type is compared without
        // it.
        if (selectionEvent == 0 || (event->response_type & ~0x80) != selectionEvent)
            return false;
        const auto *notify = static_cast<const xcb_xfixes_selection_notify_event_t *>(message);
        if (notify->selection != selection)
            return false;
        // A new owner, or none when the old one went away.
        const bool now = notify->owner != XCB_NONE;
        if (now != running) {
            running = now;
            emit runningChanged(running);
        }
        return false;
    }

private:
    bool ownerExists() const
    {
        bool owned = false;
        if (selection == XCB_NONE)
            return true;
        if (xcb_get_selection_owner_reply_t *reply =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)) {
            owned = reply->owner != XCB_NONE;
            std::free(reply);
        }
        return owned;
    }

    xcb_connection_t *c = nullptr;
    xcb_atom_t selection = XCB_NONE;
    uint8_t selectionEvent = 0;
    bool running = true;
};

} // namespace

Compositor *Compositor::createPlatform()
{
    return new X11Compositor;
}
