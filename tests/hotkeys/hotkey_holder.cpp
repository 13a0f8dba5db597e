// Another program on the same X server: holds one hotkey and reports on
// stdout, one line each: "registered" or "refused", then "activated" per
// press. Ends when its stdin closes.
//
//   hotkey_holder sequence <key sequence>
//   hotkey_holder native <key sequence> <virtual-key code>
//   hotkey_holder xgrab <keycode> <modifier mask>   (a bare grab on the root)
//   hotkey_holder remap <keycode> <per key> <keysym>...   (rewrites the
//       keyboard mapping from that keycode on, then ends)

#include "hotkeys/QxtGlobalShortcut.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QVector>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

// What a user's xmodmap does: the server then tells every client.
int remap(const QStringList &args)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const auto first = xcb_keycode_t(args.at(2).toUInt(nullptr, 0));
    const int perKey = qMax(1, args.at(3).toInt());
    QVector<xcb_keysym_t> keysyms;
    for (int i = 4; i < args.size(); ++i)
        keysyms << xcb_keysym_t(args.at(i).toUInt(nullptr, 0));
    const xcb_void_cookie_t cookie = xcb_change_keyboard_mapping_checked(
        c, uint8_t(keysyms.size() / perKey), first, uint8_t(perKey), keysyms.constData());
    xcb_generic_error_t *error = xcb_request_check(c, cookie);
    const int status = error ? 1 : 0;
    std::free(error);
    xcb_disconnect(c);
    return status;
}

int main(int argc, char *argv[])
{
    const QStringList rawArgs = [argc, argv] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (rawArgs.size() >= 5 && rawArgs.at(1) == QLatin1String("remap"))
        return remap(rawArgs);

    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;

    QxtGlobalShortcut shortcut;
    QObject::connect(&shortcut, &QxtGlobalShortcut::activated, [] { report("activated"); });

    bool ok = false;
    if (args.at(1) == QLatin1String("sequence")) {
        ok = shortcut.setShortcut(QKeySequence(args.at(2)));
    } else if (args.at(1) == QLatin1String("native") && args.size() >= 4) {
        ok = shortcut.setShortcut(QKeySequence(args.at(2)), args.at(3).toUInt(nullptr, 0));
    } else if (args.at(1) == QLatin1String("xgrab") && args.size() >= 4) {
        xcb_connection_t *c = QX11Info::connection();
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            c, 0, xcb_window_t(QX11Info::appRootWindow()), uint16_t(args.at(3).toUInt(nullptr, 0)),
            xcb_keycode_t(args.at(2).toUInt(nullptr, 0)), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(c, cookie);
        ok = !error;
        std::free(error);
    } else {
        return 2;
    }
    report(ok ? "registered" : "refused");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
