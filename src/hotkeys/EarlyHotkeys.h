#pragma once

#include "keys/LaunchPlan.h"
#include "system/PlatformSeam.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

class ConfigStore;

// The keys' hotkeys from the first moment of a start, before the window and
// its keys exist. Where the platform can (X11 key grabs), the combinations
// the keys will register are taken at once and their presses served on a
// thread of their own: a key that only starts a program starts it there and
// then; any other press waits for the window and is handed to the key once
// it is built. Each key takes its combination over as it registers it, so
// what the keys register, log and show stays as it was. Elsewhere nothing is
// done and the keys register as the window builds them.
class EarlyHotkeys : public PlatformSeam<EarlyHotkeys>
{
public:
    struct Key
    {
        quint32 nativeKey = 0;
        quint32 nativeFlags = 0;
        QString target;
        KeyOptions options;
        Interpreters interpreters;
        // What a press starts without the window, worked out at the first
        // press (plan(), on the thread that serves it): most keys are never
        // pressed before the window is there.
        LaunchPlan plan;
        bool startsAlone = false;
        bool planned = false;

        void makePlan();
    };

    virtual ~EarlyHotkeys() = default;

    // Called first thing in main: true where the hotkeys can be held before
    // the application object exists (X11 key grabs on the display the
    // toolkit will use). The configuration is then found, the one copy
    // decided and the file read before the application object is built, and
    // start() takes the grabs then; elsewhere start() does nothing.
    static bool beforeApplication(int argc, char **argv);

    // The hotkeys the window's keys will register, from the configuration as
    // read at start-up: each bound key with its combination and what it
    // launches.
    static QVector<Key> keysOf(ConfigStore &store);

    // Takes the combinations and serves their presses until finish().
    virtual void start(const QVector<Key> &keys);
    // A key is about to register this combination: the early hold on it
    // is let go first. Presses already taken are still served.
    virtual void handOver(quint32 nativeKey, quint32 nativeFlags);
    // The keys exist: lets go of what is still held and hands the presses
    // that waited for the window to their keys.
    virtual void finish();

private:
    friend class PlatformSeam<EarlyHotkeys>;
    static EarlyHotkeys *createPlatform();
};
