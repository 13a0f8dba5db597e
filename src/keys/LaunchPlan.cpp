#include "keys/LaunchPlan.h"

#include "keys/ArgumentLine.h"
#include "keys/TargetText.h"
#include "system/OwnExecutable.h"
#include "system/PlatformFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>

namespace {

// The program's own executable, however the target spells its path (another
// letter case where names ignore it, "/./", a link to it).
bool isOwnExecutable(const QString &target)
{
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (canonicalTarget.isEmpty())
        return false;
    const QString self = QFileInfo(OwnExecutable::path()).canonicalFilePath();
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
    LaunchPlan p = start(interpreter.path, arguments);
    p.target = target;
    return p;
}

LaunchPlan planWithoutOptions(const QString &target, const std::function<Interpreters()> &interpreters);

// The windowless Python beside the configured one ("python.exe" and
// "pythonw.exe" come together in every Windows installation); empty where
// there is none.
QString windowlessPython(const QString &python)
{
    const QFileInfo interpreter(python);
    const QString beside = interpreter.absolutePath() + QStringLiteral("/pythonw.exe");
    return interpreter.fileName().compare(QLatin1String("python.exe"), Qt::CaseInsensitive) == 0
                   && QFileInfo(beside).isFile()
               ? beside
               : QString();
}

} // namespace

LaunchPlan planLaunch(const QString &target, const Interpreters &interpreters, const KeyOptions &options)
{
    return planLaunch(target, [&interpreters] { return interpreters; }, options);
}

LaunchPlan planLaunch(const QString &target, const std::function<Interpreters()> &interpreters,
                      const KeyOptions &options)
{
    using Kind = LaunchPlan::Kind;
    LaunchPlan p = planWithoutOptions(target, interpreters);
    if (p.kind != Kind::Start && p.kind != Kind::RunOrOpen)
        return p;
    bool split = true;
    const QStringList extra = splitArguments(options.arguments, &split);
    if (!split)
        return refused(QStringLiteral("the key's arguments end inside quotes, not started: %1: %2")
                           .arg(target, options.arguments));
    p.arguments << extra;
    p.workingDirectory = options.workingDirectory;
    p.bringForward = options.bringForward;
    p.asAdministrator = options.runAsAdministrator;
    if (options.hideConsole) {
        const QString suffix = QFileInfo(p.target).suffix();
        if (suffix == QLatin1String("py")) {
            const QString windowless = windowlessPython(p.program);
            if (!windowless.isEmpty())
                p.program = windowless;
        } else if (suffix == QLatin1String("bat")) {
            p.noConsole = true;
        }
    }
    return p;
}

namespace {

LaunchPlan planWithoutOptions(const QString &target, const std::function<Interpreters()> &readInterpreters)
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
        const Interpreters interpreters = readInterpreters();
        if (interpreters.python.path.isEmpty() || !QFileInfo::exists(interpreters.python.path))
            return plan(Kind::NeedsInterpreter, target);
        return throughInterpreter(interpreters.python, target);
    }
    if (suffix == QLatin1String("bat")) {
        const Interpreters interpreters = readInterpreters();
        if (interpreters.cmd.path.isEmpty())
            return refused(QStringLiteral("no command interpreter is set for batch files (ScriptInterpreter/Cmd "
                                          "\"path\"), not started: %1")
                               .arg(target));
        return throughInterpreter(interpreters.cmd, target);
    }
    if (suffix == QLatin1String("exe")) {
        LaunchPlan p = start(target, {});
        p.target = target;
        return p;
    }
    if (isImageSuffix(suffix))
        return plan(Kind::OpenDocument, target);
    if (info.isDir())
        return plan(Kind::ShowFolder, QDir::toNativeSeparators(target));
    if (suffix == QLatin1String("lnk"))
        return plan(Kind::FollowLink, target);
    return plan(isDocumentByName(info.fileName()) ? Kind::OpenDocument : Kind::RunOrOpen, target);
}

} // namespace

namespace {

bool typeSaysDocument(const QString &fileName)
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

} // namespace

bool isDocumentByName(const QString &fileName)
{
    // For a name without an extension of its own (most programs here) the
    // database tries every pattern it has, compiling each anew: a fifth of a
    // millisecond on every hotkey press. The answer for a name does not
    // change while the program runs; keys launch the same few names again.
    static QMutex mutex;
    static QHash<QString, bool> answers;
    {
        const QMutexLocker lock(&mutex);
        const auto known = answers.constFind(fileName);
        if (known != answers.cend())
            return known.value();
    }
    const bool document = typeSaysDocument(fileName);
    const QMutexLocker lock(&mutex);
    if (answers.size() >= 256)
        answers.clear();
    answers.insert(fileName, document);
    return document;
}
