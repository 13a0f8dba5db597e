#pragma once

#include <QObject>

// Whether a compositing manager blends translucent windows with what lies
// beneath them. Without one, an X server shows translucent pixels as black,
// so the window paints an opaque ground where it would be see-through.
class Compositor : public QObject
{
    Q_OBJECT

public:
    virtual bool isRunning() const = 0;

    static Compositor *instance();
    // Tests install an implementation of their own; nullptr restores the platform's.
    static void setInstance(Compositor *compositor);

Q_SIGNALS:
    // A compositing manager started (true) or stopped (false).
    void runningChanged(bool running);

private:
    static Compositor *createPlatform();
};
