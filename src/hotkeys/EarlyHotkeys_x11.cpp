#include "hotkeys/EarlyHotkeys.h"

#include "hotkeys/HotkeyBackendChoice.h"
#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/NativeHotkeys_x11.h"
#include "keys/LaunchPlan.h"
#include "keys/Launcher.h"
#include "keys/TargetText.h"
#include "system/DetachedProcess_xdg.h"
#include "system/Log.h"
#include "system/PlatformFiles.h"
#include "system/PlatformShell.h"

#include <QByteArray>
#include <QPair>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace {

using Combination = QPair<quint32, quint32>;

// Decided before the application object exists, and only then.
bool &grabsEarly()
{
    static bool early = false;
    return early;
}

// The toolkit will run on X11: no other platform plugin chosen, by the
// environment or on the command line.
bool toolkitUsesX11(int argc, char **argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0
            || qstrncmp(argv[i], "-platform=", 10) == 0)
            return false;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Key grabs on a connection of their own, read by a thread of their own:
// the toolkit's connection is read only when its event loop turns, which is
// after the window is built.
class X11EarlyHotkeys : public EarlyHotkeys
{
public:
    // At the end of the process nothing is handed to keys any more.
    ~X11EarlyHotkeys() override { letGo(); }

    void start(const QVector<Key> &keys) override;
    void handOver(quint32 nativeKey, quint32 nativeFlags) override;
    void finish() override;

private:
    void serve();
    void pressed(const Combination &combination);
    void stop();
    void letGo();

    xcb_connection_t *connection = nullptr;
    // Holds nothing: a message sent to it wakes the thread to end.
    xcb_window_t wakeWindow = 0;
    std::thread thread;

    // Shared with the thread.
    std::mutex mutex;
    std::unique_ptr<NativeHotkeys> grabs;
    QVector<Key> grabbed;
    QVector<Combination> waiting;
};

void X11EarlyHotkeys::start(const QVector<Key> &keys)
{
    if (connection || keys.isEmpty() || !grabsEarly())
        return;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = screens.data->root;
    grabs.reset(createX11NativeHotkeys(c, root));
    for (const Key &key : keys) {
        // Refused: another program holds it, and the key's own registration
        // deals with that as it always has.
        if (grabs->registerHotkey(key.nativeKey, key.nativeFlags))
            grabbed << key;
    }
    if (grabbed.isEmpty()) {
        grabs.reset();
        xcb_disconnect(c);
        return;
    }
    wakeWindow = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, wakeWindow, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(c);
    connection = c;
    // What the thread calls is made here, on the thread that will run the
    // event loop, before any other thread exists.
    DetachedProcess::prepareReaper();
    PlatformShell::instance();
    PlatformFiles::instance();
    thread = std::thread([this] { serve(); });
}

void X11EarlyHotkeys::serve()
{
    // The file types a key's plan asks about are loaded before the first
    // press, beside the start-up's own work.
    isDocumentByName(QStringLiteral("."));
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const uint8_t type = event->response_type & ~0x80;
        const bool wake = type == XCB_CLIENT_MESSAGE
                          && reinterpret_cast<xcb_client_message_event_t *>(event)->window == wakeWindow;
        quint32 key = 0;
        quint32 flags = 0;
        bool press = false;
        if (!wake) {
            std::lock_guard<std::mutex> lock(mutex);
            press = grabs->readPress(QByteArrayLiteral("xcb_generic_event_t"), event, &key, &flags);
        }
        std::free(event);
        if (wake)
            return;
        if (press)
            pressed(Combination(key, flags));
    }
}

void X11EarlyHotkeys::pressed(const Combination &combination)
{
    Key *key = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Key &k : grabbed) {
            if (k.nativeKey == combination.first && k.nativeFlags == combination.second)
                key = &k;
        }
        if (key)
            key->makePlan();
        // A target that has gone since the start, or one that needs the
        // window, is the key's to serve.
        if (!key || !key->startsAlone || !isValidTarget(key->target)
            || (key->plan.kind == LaunchPlan::Kind::RunOrOpen
                && !PlatformShell::instance()->runsAsProgram(key->plan.target))) {
            waiting << combination;
            return;
        }
    }
    // As a key's hotkey logs its launch.
    LOG_INFO("%s", qUtf8Printable(key->target));
    LOG_INFO("%s", qUtf8Printable(key->target));
    Launcher::startProgram(key->plan);
}

void X11EarlyHotkeys::handOver(quint32 nativeKey, quint32 nativeFlags)
{
    if (!connection)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!grabs->unregisterHotkey(nativeKey, nativeFlags))
        return;
    // The server has let go before the key asks on the toolkit's connection.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void X11EarlyHotkeys::stop()
{
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = wakeWindow;
    message.type = XCB_ATOM_NONE;
    // With no event mask the server gives it to the window's own client.
    xcb_send_event(connection, 0, wakeWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    thread.join();
}

void X11EarlyHotkeys::letGo()
{
    if (!connection)
        return;
    stop();
    // The grabs end with the connection.
    grabs.reset();
    xcb_disconnect(connection);
    connection = nullptr;
    grabbed.clear();
}

void X11EarlyHotkeys::finish()
{
    letGo();
    // The programs started meanwhile are reaped by the event loop from now on.
    DetachedProcess::prepareReaper();
    const QVector<Combination> presses = waiting;
    waiting.clear();
    for (const Combination &combination : presses)
        NativeHotkeys::deliverPress(combination.first, combination.second);
}

} // namespace

bool EarlyHotkeys::beforeApplication(int argc, char **argv)
{
    // Only where the keys will grab their keys on the X server themselves.
    grabsEarly() = toolkitUsesX11(argc, argv)
                   && HotkeyBackendChoice::choose(HotkeyBackendChoice::Environment::fromProcess()).backend
                          == HotkeyBackendChoice::Backend::X11;
    return grabsEarly();
}

EarlyHotkeys *EarlyHotkeys::createPlatform()
{
    return new X11EarlyHotkeys;
}
