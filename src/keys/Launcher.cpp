#include "keys/Launcher.h"

#include "store/ConfigDocument.h"
#include "store/ConfigStore.h"
#include "system/Log.h"
#include "system/PlatformShell.h"
#include "system/ProgramWindows.h"
#include "system/UserNotice.h"

#include <QCoreApplication>
#include <QFileInfo>

Launcher *Launcher::instance()
{
    static Launcher launcher;
    return &launcher;
}

namespace {

// What a key's options ask before a program starts: a running copy brought
// forward instead, and a working folder that is there. True when the program
// is to start.
bool readyToStart(const LaunchPlan &plan)
{
    if (plan.bringForward && ProgramWindows::instance()->bringForward(plan.target))
        return false;
    if (!plan.workingDirectory.isEmpty() && !QFileInfo(plan.workingDirectory).isDir()) {
        LOG_ERROR("the key's working folder does not exist, not started: %s: %s",
                  qUtf8Printable(plan.workingDirectory), qUtf8Printable(plan.target));
        UserNotice::post(QCoreApplication::translate("Launcher", "没有启动"),
                         QCoreApplication::translate("Launcher", "按键的工作文件夹不存在：%1\n%2 没有启动。")
                             .arg(plan.workingDirectory, plan.target));
        return false;
    }
    return true;
}

PlatformShell::StartOptions startOptions(const LaunchPlan &plan)
{
    PlatformShell::StartOptions options;
    options.workingDirectory = plan.workingDirectory;
    options.asAdministrator = plan.asAdministrator;
    options.noConsole = plan.noConsole;
    return options;
}

} // namespace

bool Launcher::startsWithoutWindow(const LaunchPlan &plan)
{
    if (plan.kind != LaunchPlan::Kind::Start && plan.kind != LaunchPlan::Kind::RunOrOpen)
        return false;
    // Bringing a window forward and a missing working folder's notice need the window's side.
    if (plan.bringForward || (!plan.workingDirectory.isEmpty() && !QFileInfo(plan.workingDirectory).isDir()))
        return false;
    return plan.kind == LaunchPlan::Kind::Start || PlatformShell::instance()->runsAsProgram(plan.target);
}

void Launcher::startProgram(const LaunchPlan &plan, const std::function<void()> &afterStart)
{
    PlatformShell *shell = PlatformShell::instance();
    if (plan.kind == LaunchPlan::Kind::RunOrOpen) {
        shell->runOrOpen(plan.target, plan.arguments, startOptions(plan));
        if (afterStart)
            afterStart();
        return;
    }
    const bool started = shell->startDetached(plan.program, plan.arguments, startOptions(plan));
    if (afterStart)
        afterStart();
    if (started)
        LOG_INFO("%s --> %s", qUtf8Printable(plan.program), qUtf8Printable(plan.arguments.join(' ')));
}

Launcher::Outcome Launcher::launch(const ConfigStore::KeyBinding &binding)
{
    using Kind = LaunchPlan::Kind;
    PlatformShell *shell = PlatformShell::instance();
    // Read once per launch: the settings may have changed since the last.
    // The store answers from memory and reads the file only when it changed.
    bool read = false;
    Interpreters interpreters;
    const auto readInterpreters = [&read, &interpreters] {
        if (!read)
            interpreters = ConfigStore::configuration().interpreters();
        read = true;
    };
    const auto interpretersNow = [&readInterpreters, &interpreters] {
        readInterpreters();
        return interpreters;
    };
    QString current = binding.target;
    for (int linksFollowed = 0;; ++linksFollowed) {
        LOG_INFO("%s", qUtf8Printable(current));
        const LaunchPlan plan = planLaunch(current, interpretersNow, binding.options);
        // A program that needs no interpreter and nothing of the window
        // starts first: the settings are read, and logged, once it is on its
        // way, so a hotkey's launch waits for nothing it does not use.
        if (!read && startsWithoutWindow(plan)) {
            startProgram(plan, readInterpreters);
            return Outcome::Done;
        }
        readInterpreters();
        switch (plan.kind) {
        case Kind::Nothing:
            return Outcome::Done;
        case Kind::OwnExecutable:
            LOG_INFO("Killself...");
            return Outcome::Done;
        case Kind::Refused:
            LOG_ERROR("%s", qUtf8Printable(plan.error));
            return Outcome::Done;
        case Kind::NeedsInterpreter:
            LOG_INFO("no usable Python interpreter set: %s", qUtf8Printable(interpreters.python.path));
            emit interpreterNeeded(plan.target);
            return Outcome::NeedsInterpreter;
        case Kind::Start:
        case Kind::RunOrOpen:
            if (readyToStart(plan))
                startProgram(plan);
            return Outcome::Done;
        case Kind::OpenAddress:
            shell->openUrl(plan.target);
            return Outcome::Done;
        case Kind::OpenDocument:
            shell->openDocument(plan.target);
            return Outcome::Done;
        case Kind::ShowFolder:
            shell->showFolder(plan.target);
            return Outcome::Done;
        case Kind::FollowLink:
            if (linksFollowed == maxLinkDepth) {
                LOG_ERROR("link chain longer than %d links or circular, not followed: %s", maxLinkDepth,
                          qUtf8Printable(current));
                return Outcome::Done;
            }
            current = shell->resolveLink(plan.target);
            LOG_INFO("lnk %s", qUtf8Printable(current));
            break;
        }
    }
}
