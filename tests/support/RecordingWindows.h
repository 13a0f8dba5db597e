#pragma once

#include "system/ProgramWindows.h"

#include <QStringList>

// Stands in for the desktop's windows: records each target asked to come
// forward and answers as told.
class RecordingWindows : public ProgramWindows
{
public:
    RecordingWindows() { ProgramWindows::setInstance(this); }
    ~RecordingWindows() override { ProgramWindows::setInstance(nullptr); }
    RecordingWindows(const RecordingWindows &) = delete;
    RecordingWindows &operator=(const RecordingWindows &) = delete;

    QString unavailableReason() const override { return refusal; }
    bool bringForward(const QString &target) override
    {
        asked << target;
        return running;
    }

    QString refusal;
    bool running = false;
    QStringList asked;
};
