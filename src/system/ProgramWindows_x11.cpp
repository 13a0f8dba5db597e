/*
 * Finds the window of a running program on an X11 desktop and asks the window manager to bring it
 * forward. bringForward turns the target into a Wanted, reads the list of windows from the root
 * window and walks it from its end, testing each window by class and then by the process that owns
 * it. The first match goes to activate and ends the walk. The requests use the connection Qt
 * already holds, so nothing here opens or closes one.
 */
#include "system/ProgramWindows.h"

#include "system/DesktopEntry_xdg.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVector>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Waits for the server's reply, one round trip a call. With 0 for only-if-exists the server
// creates a name it does not know yet, so XCB_ATOM_NONE means that the request failed.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length counts units of four bytes, so at most 256 KiB are read. A missing property, one
    // of another type and a failed request all give an empty array, and callers need to test only
    // the size.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 16), nullptr);
    QByteArray value;
    if (reply) {
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return value;
}

QVector<xcb_window_t> windowList(const QByteArray &value)
{
    // The division drops an incomplete last id: 10 bytes give two windows.
    QVector<xcb_window_t> windows(value.size() / int(sizeof(xcb_window_t)));
    memcpy(windows.data(), value.constData(), size_t(windows.size()) * sizeof(xcb_window_t));
    return windows;
}

// What a window must belong to: a process running this file, or (for a
// desktop entry naming it) windows of this class.
struct Wanted {
    QString file;
    QString windowClass;
};

Wanted wantedFor(const QString &target)
{
    Wanted wanted;
    const QFileInfo info(target);
    if (info.suffix() != QLatin1String("desktop")) {
        // Symbolic links are resolved, as they are for the processes compared later. A file that
        // does not exist gives an empty string, which matches no process.
        wanted.file = info.canonicalFilePath();
        return wanted;
    }
    const DesktopEntry entry = DesktopEntry::fromFile(target);
    wanted.windowClass = entry.startupWMClass;
    QString program = entry.command().value(0);
    // A bare command name from Exec is looked up in PATH; one with a slash is taken as a path.
    if (!program.isEmpty() && !program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    wanted.file = QFileInfo(program).canonicalFilePath();
    return wanted;
}

// The process runs the file: as its executable, or as a script an
// interpreter was given (any absolute argument naming it).
bool processRuns(quint32 pid, const QString &file)
{
    // The canonical path of an exe link that cannot be resolved is empty too, so an empty file
    // would match such a process.
    if (file.isEmpty() || pid == 0)
        return false;
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    if (QFileInfo(proc + QStringLiteral("exe")).canonicalFilePath() == file)
        return true;
    QFile cmdline(proc + QStringLiteral("cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    // Argument 0 is the name the program was started under, which the exe link has covered. For
    // "sh /opt/tool.sh" argument 1 matches. Relative arguments are skipped, as they would resolve
    // against this process's folder, not the other's.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString argument = QFile::decodeName(arguments.at(i));
        if (QDir::isAbsolutePath(argument) && QFileInfo(argument).canonicalFilePath() == file)
            return true;
    }
    return false;
}

class X11ProgramWindows : public ProgramWindows
{
public:
    QString unavailableReason() const override
    {
        // Qt can run on X11 inside a Wayland session through XWayland, so the platform alone does
        // not settle it and both session variables are checked.
        if (QX11Info::isPlatformX11() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            && qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland"))
            return QString();
        return QCoreApplication::translate("ProgramWindows",
                                           "Wayland 桌面不允许一个程序把别的程序的窗口提到前面。");
    }

    bool bringForward(const QString &target) override
    {
        // Must come before the QX11Info calls, which have no connection to give on another
        // platform.
        if (!unavailableReason().isEmpty())
            return false;
        xcb_connection_t *c = QX11Info::connection();
        const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
        const Wanted wanted = wantedFor(target);
        if (wanted.file.isEmpty() && wanted.windowClass.isEmpty())
            return false;
        // Bottom to top: the top one of several was active last.
        QVector<xcb_window_t> windows =
            windowList(property(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
        // A window manager may publish only the plain list. That one is in the order the windows
        // were first mapped, so the walk then starts at the newest window.
        if (windows.isEmpty())
            windows = windowList(property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
        const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
        for (int i = windows.size() - 1; i >= 0; --i) {
            const xcb_window_t window = windows.at(i);
            bool match = false;
            if (!wanted.windowClass.isEmpty()) {
                // "instance\0class\0"
                const QList<QByteArray> names =
                    property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
                match = names.contains(wanted.windowClass.toUtf8());
            }
            // A class that does not fit is not the end: an entry's window may still be found
            // through its process. A window without _NET_WM_PID gives an empty array and is passed
            // over.
            if (!match) {
                const QByteArray pid = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
                match = pid.size() >= 4 && processRuns(*reinterpret_cast<const quint32 *>(pid.constData()), wanted.file);
            }
            if (!match)
                continue;
            activate(c, root, window);
            LOG_INFO("brought forward: window 0x%x of %s", window, qUtf8Printable(target));
            return true;
        }
        return false;
    }

private:
    // The window manager does it: a request in the name of the user (source
    // 2), who pressed the key for exactly this; a minimised window is
    // restored on the way.
    static void activate(xcb_connection_t *c, xcb_window_t root, xcb_window_t window)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = XCB_WINDOW_NONE;
        // Sent to the root window with both masks, where the window manager listens; event.window
        // names the window meant.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        // xcb only queues the event; without the flush it could wait for the next unrelated
        // request.
        xcb_flush(c);
    }
};

} // namespace

ProgramWindows *ProgramWindows::createPlatform()
{
    return new X11ProgramWindows;
}
