#include "keys/Launcher.h"

#include "store/ConfigDocument.h"
#include "store/ConfigStore.h"
#include "system/Log.h"
#include "system/PlatformShell.h"

// As stored now: the store answers from memory and reads the file again only
// when it changed.
Interpreters storedInterpreters()
{
    const ConfigStore::Interpreters stored = ConfigStore::configuration().interpreters();
    Interpreters interpreters;
    interpreters.python.path = stored.pythonPath;
    interpreters.python.args = stored.pythonArgs;
    interpreters.cmd.path = stored.cmdPath;
    interpreters.cmd.args = stored.cmdArgs;
    return interpreters;
}

Launcher *Launcher::instance()
{
    static Launcher launcher;
    return &launcher;
}

Launcher::Outcome Launcher::launch(const QString &target)
{
    using Kind = LaunchPlan::Kind;
    PlatformShell *shell = PlatformShell::instance();
    // Read once per launch: the settings may have changed since the last.
    const Interpreters interpreters = storedInterpreters();
    QString current = target;
    for (int linksFollowed = 0;; ++linksFollowed) {
        LOG_INFO("%s", qUtf8Printable(current));
        const LaunchPlan plan = planLaunch(current, interpreters);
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
            if (shell->startDetached(plan.program, plan.arguments))
                LOG_INFO("%s --> %s", qUtf8Printable(plan.program), qUtf8Printable(plan.arguments.join(' ')));
            return Outcome::Done;
        case Kind::OpenAddress:
            shell->openUrl(plan.target);
            return Outcome::Done;
        case Kind::OpenDocument:
            shell->openDocument(plan.target);
            return Outcome::Done;
        case Kind::RunOrOpen:
            shell->runOrOpen(plan.target);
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
