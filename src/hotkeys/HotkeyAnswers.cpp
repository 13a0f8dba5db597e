/*
 * Holds the one shared notifier and queues its signal through the event loop.
 */
#include "hotkeys/HotkeyAnswers.h"

HotkeyAnswers *HotkeyAnswers::instance()
{
    static HotkeyAnswers answers;
    return &answers;
}

void HotkeyAnswers::announceChange()
{
    QMetaObject::invokeMethod(instance(), [] { emit instance()->changed(); }, Qt::QueuedConnection);
}
