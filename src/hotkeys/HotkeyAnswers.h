#pragma once

#include <QObject>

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

private:
    HotkeyAnswers() = default;
};
