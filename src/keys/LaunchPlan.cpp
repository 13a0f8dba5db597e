#include "keys/LaunchPlan.h"

#include "keys/TargetText.h"
#include "system/PlatformFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

// The program's own executable, however the target spells its path (another
// letter case where names ignore it, "/./", a link to it).
bool isOwnExecutable(const QString &target)
{
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (canonicalTarget.isEmpty())
        return false;
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return canonicalTarget.compare(self, PlatformFiles::instance()->fileNameCaseSensitivity()) == 0;
}

bool isImageSuffix(const QString &suffix)
{
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png")
           || suffix == QLatin1String("bmp");
}

LaunchPlan plan(LaunchPlan::Kind kind, const QString &target = QString())
{
    LaunchPlan p;
    p.kind = kind;
    p.target = target;
    return p;
}

LaunchPlan refused(const QString &error)
{
    LaunchPlan p;
    p.kind = LaunchPlan::Kind::Refused;
    p.error = error;
    return p;
}

LaunchPlan start(const QString &program, const QStringList &arguments)
{
    LaunchPlan p;
    p.kind = LaunchPlan::Kind::Start;
    p.program = program;
    p.arguments = arguments;
    return p;
}

LaunchPlan throughInterpreter(const Interpreter &interpreter, const QString &target)
{
    QStringList arguments;
    // Split at every comma, empty parts kept.
    if (!interpreter.args.isEmpty())
        arguments = interpreter.args.split(QLatin1Char(','));
    arguments << target;
    return start(interpreter.path, arguments);
}

} // namespace

LaunchPlan planLaunch(const QString &target, const Interpreters &interpreters)
{
    using Kind = LaunchPlan::Kind;
    if (target.isEmpty())
        return plan(Kind::Nothing);
    if (isOwnExecutable(target))
        return plan(Kind::OwnExecutable);
    // A scheme at the start wins over any extension rule, so
    // "https://example.com/tool.py" is a page, not a script.
    if (beginsWithScheme(target))
        return plan(Kind::OpenAddress, target);
    // A relative name would be looked up on the search path, or taken for an
    // option by an interpreter ("--help.py"): targets are made absolute when
    // they are bound, and only absolute ones start.
    if (!QDir::isAbsolutePath(target))
        return refused(QStringLiteral("not an absolute path, not started: %1").arg(target));

    const QFileInfo info(target);
    const QString suffix = info.suffix();
    if (suffix == QLatin1String("py")) {
        if (interpreters.python.path.isEmpty() || !QFileInfo::exists(interpreters.python.path))
            return plan(Kind::NeedsInterpreter, target);
        return throughInterpreter(interpreters.python, target);
    }
    if (suffix == QLatin1String("bat")) {
        if (interpreters.cmd.path.isEmpty())
            return refused(QStringLiteral("no command interpreter is set for batch files (ScriptInterpreter/Cmd "
                                          "\"path\"), not started: %1")
                               .arg(target));
        return throughInterpreter(interpreters.cmd, target);
    }
    if (suffix == QLatin1String("exe"))
        return start(target, {});
    if (isImageSuffix(suffix))
        return plan(Kind::OpenDocument, target);
    if (info.isDir())
        return plan(Kind::ShowFolder, QDir::toNativeSeparators(target));
    if (suffix == QLatin1String("lnk"))
        return plan(Kind::FollowLink, target);
    return plan(isDocumentByName(info.fileName()) ? Kind::OpenDocument : Kind::RunOrOpen, target);
}

bool isDocumentByName(const QString &fileName)
{
    const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    for (const char *runs : {"application/x-executable", "application/x-desktop"}) {
        if (type.inherits(QLatin1String(runs)))
            return false;
    }
    return true;
}
