#pragma once

#include "keys/LaunchPlan.h"
#include "store/ConfigStore.h"

#include <QObject>
#include <QString>

#include <functional>

// Carries out launch plans through the platform shell: follows links in a
// loop, starts programs, opens documents, addresses and folders. What needs
// the user (a Python script with no interpreter set) is not asked here, in
// the middle of a click or of a hotkey press inside the native event filter:
// the launcher reports it, and the window asks once the event is handled.
class Launcher : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Done, NeedsInterpreter };

    static Launcher *instance();

    // Launches a key's binding: its target with its options. Returns when it
    // is handed to the system (or when nothing is to be done), never waiting
    // for a started program.
    Outcome launch(const ConfigStore::KeyBinding &binding);

    // Whether a plan only starts a program, with nothing of the window's
    // (no running copy brought forward, no notice, no question): such a plan
    // may be carried out before the window exists, on any thread.
    static bool startsWithoutWindow(const LaunchPlan &plan);
    // Starts what a Start or RunOrOpen plan names, its options already
    // checked; logs the start as every launch does. `afterStart`, when
    // given, runs once the program is on its way, before that log line.
    static void startProgram(const LaunchPlan &plan, const std::function<void()> &afterStart = {});

    // How many links in a row are followed; a longer chain is taken for a
    // cycle of links.
    static constexpr int maxLinkDepth = 16;

Q_SIGNALS:
    // A Python script was to start and no usable interpreter is set. The
    // script is not started; the user starts it again once it is set.
    void interpreterNeeded(const QString &script);

private:
    Launcher() = default;
};
