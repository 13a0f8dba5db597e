#pragma once

#include <QObject>

class QxtGlobalShortcut;

// Tells whoever registered hotkeys that the system's earlier answers no longer
// hold: the backend gave way to another (a refusing desktop portal to X11 key
// grabs) or stopped taking hotkeys at all. Each key then asks again, and
// shows the new answer.
class HotkeyAnswers : public QObject
{
    Q_OBJECT

public:
    static HotkeyAnswers *instance();

    // Emits changed() once the current event is handled, after the backend
    // has settled.
    static void announceChange();

Q_SIGNALS:
    void changed();
    // The combination the system refused to this shortcut, because another
    // program held it, has been let go and is registered now (it is asked
    // for again by itself, from time to time, until then).
    void registeredAfterRefusal(QxtGlobalShortcut *shortcut);

private:
    HotkeyAnswers() = default;
};
