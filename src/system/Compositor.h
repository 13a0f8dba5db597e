#pragma once

#include "system/PlatformSeam.h"

#include <QObject>

// Whether a compositing manager blends translucent windows with what lies
// beneath them. Without one, an X server shows translucent pixels as black,
// so the window paints an opaque ground where it would be see-through.
class Compositor : public QObject, public PlatformSeam<Compositor>
{
    Q_OBJECT

public:
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    // A compositing manager started (true) or stopped (false).
    void runningChanged(bool running);

private:
    friend class PlatformSeam<Compositor>;
    static Compositor *createPlatform();
};
