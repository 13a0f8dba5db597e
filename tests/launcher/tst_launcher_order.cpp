// The launcher's decision order: the plan each target gets, and what reaches
// a recording desktop, with which exact program and arguments. Only the ERROR
// lines a user reads are asserted of the log.

#include "store/ConfigDocument.h"
#include "RecordingShell.h"
#include "LogCapture.h"
#include "keys/LaunchPlan.h"
#include "keys/Launcher.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// A test table stores its cells by metatype, and the "calls" column of decisionOrder holds this
// type: one QStringList per desktop operation, the operation's name first.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// The rows carry this placeholder and expand() swaps in the path of the file made in initTestCase,
// in settings and expected calls alike.
const QString defaultPython = QStringLiteral("{python}");

// The messages of the ERROR lines, in order.
QStringList errorLines(const LogCapture &log)
{
    QStringList out;
    for (const QString &line : log.all()) {
        if (!line.startsWith(QLatin1String("[ERROR]")))
            continue;
        // The message stands between a newline, a tab and a quote, and a closing quote. Adding 3
        // steps over those three characters and chopped(1) drops the last quote, so a line ending
        // in \n\t"abc" gives abc.
        const int start = line.indexOf(QLatin1String("\n\t\""));
        out << line.mid(start + 3).chopped(1);
    }
    return out;
}

// Notes how many lines had been logged when a program was handed to it;
// takes the files named "run-me" for programs.
class StartMarkingShell : public RecordingShell
{
public:
    // The shell keeps a reference to the capture, so the capture must be declared first and
    // outlive it.
    explicit StartMarkingShell(const LogCapture &log) : log(log) {}
    // The slash makes the whole file name count: "/x/run-me" is a program, "/x/dont-run-me" is
    // not. No file has to exist for the answer.
    bool runsAsProgram(const QString &path) const override { return path.endsWith(QLatin1String("/run-me")); }
    void runOrOpen(const QString &path, const QStringList &arguments, const StartOptions &options) override
    {
        // Counted before the call is passed on, so a message at index i was logged before the
        // start exactly when i is less than this number.
        linesAtStart << log.all().size();
        RecordingShell::runOrOpen(path, arguments, options);
    }
    void openDocument(const QString &path) override
    {
        linesAtStart << log.all().size();
        RecordingShell::openDocument(path);
    }
    bool startDetached(const QString &program, const QStringList &arguments, const StartOptions &options) override
    {
        linesAtStart << log.all().size();
        return RecordingShell::startDetached(program, arguments, options);
    }
    // One entry for each call of the three overridden operations, in order. Other operations, such
    // as showFolder, leave no entry here.
    QList<int> linesAtStart;

private:
    const LogCapture &log;
};

// Gives the index of the first match, to be compared with the counts in linesAtStart, or -1 when
// no message starts that way.
int firstMessageStartingWith(const QStringList &messages, const QString &start)
{
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.at(i).startsWith(start))
            return i;
    }
    return -1;
}

// Turns the kind into text so that a failed comparison names it. There is no default case, so a
// compiler that warns about unhandled enumerators points here when a kind is added; until then a
// new kind gives a null string.
QString kindName(LaunchPlan::Kind kind)
{
    switch (kind) {
    case LaunchPlan::Kind::Nothing: return QStringLiteral("Nothing");
    case LaunchPlan::Kind::OwnExecutable: return QStringLiteral("OwnExecutable");
    case LaunchPlan::Kind::Refused: return QStringLiteral("Refused");
    case LaunchPlan::Kind::NeedsInterpreter: return QStringLiteral("NeedsInterpreter");
    case LaunchPlan::Kind::Start: return QStringLiteral("Start");
    case LaunchPlan::Kind::OpenAddress: return QStringLiteral("OpenAddress");
    case LaunchPlan::Kind::OpenDocument: return QStringLiteral("OpenDocument");
    case LaunchPlan::Kind::RunOrOpen: return QStringLiteral("RunOrOpen");
    case LaunchPlan::Kind::ShowFolder: return QStringLiteral("ShowFolder");
    case LaunchPlan::Kind::FollowLink: return QStringLiteral("FollowLink");
    }
    return QString();
}

} // namespace

// The slots share one temporary folder, one settings file and the one Launcher instance. Qt Test
// runs initTestCase first, then the tests in the order they are declared, each once per row of its
// _data slot. Tests that call launch() write the interpreter settings themselves beforehand, so
// they do not depend on what an earlier test left; those that call only planLaunch() pass the
// settings in directly.
class LauncherOrderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString python; // an existing file standing for the interpreter

    // Works on its own copy and replaces every occurrence; text without a placeholder comes back
    // unchanged. It needs python to be set, so it is of use only after initTestCase.
    QString expand(QString text) const
    {
        text.replace(QLatin1String("{tmp}"), tmp.path());
        text.replace(QLatin1String("{python}"), python);
        text.replace(QLatin1String("{self}"), QCoreApplication::applicationFilePath());
        return text;
    }
    QStringList expand(QStringList list) const
    {
        for (QString &s : list)
            s = expand(s);
        return list;
    }

    // Writes all four attributes, so nothing from an earlier row survives. It has to run before
    // launch(), which takes the interpreters from this file and not from an argument.
    void setInterpreters(const QString &pyPath, const QString &pyArgs, const QString &cmdPath, const QString &cmdArgs)
    {
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("path", pyPath);
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("args", pyArgs);
        QtXMLHelper(configFilePath(), {"Cmd", "ScriptInterpreter"}).setNodeAttribute("path", cmdPath);
        QtXMLHelper(configFilePath(), {"Cmd", "ScriptInterpreter"}).setNodeAttribute("args", cmdArgs);
    }

    // mkpath also succeeds when the folder is already there, so rows may repeat the call. In these
    // helpers a failed QVERIFY leaves only the helper: the failure is recorded, but the caller
    // goes on.
    void makeDir(const QString &relative) { QVERIFY(QDir(tmp.path()).mkpath(relative)); }
    // Creates an empty file, or empties an existing one; its folder must exist already. The
    // destructor of QFile closes it.
    void makeFile(const QString &relative)
    {
        QFile f(tmp.path() + QLatin1Char('/') + relative);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The target need not exist yet, which lets a.lnk be made before b.lnk and lets two links
    // point at each other. Linking fails if the link's own name is taken, so each name can be made
    // only once.
    void makeLink(const QString &relative, const QString &target)
    {
        QVERIFY(QFile::link(target, tmp.path() + QLatin1Char('/') + relative));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // The override comes first so that writeDefaultConfig() writes into the temporary folder.
        setConfigFilePathOverride(tmp.filePath("config"));
        writeDefaultConfig();
        // The interpreter has to exist as a file: a .py target whose interpreter is missing gets
        // NeedsInterpreter instead of Start. It is never run, since the recording shell takes the
        // call.
        python = tmp.filePath("bin/not-really-python");
        makeDir("bin");
        makeFile("bin/not-really-python");

        // Folders whose names look like files.
        makeDir("pictures.png");
        makeDir("pictures.jpgx");
        makeDir("package.py");
        makeDir("plain folder");
        // An ordinary empty file and no link, so asking for its target yields nothing.
        makeFile("empty.lnk");
        makeFile("doc.txt");
        makeFile("job.py");

        makeLink("a.lnk", tmp.filePath("b.lnk"));
        makeLink("b.lnk", tmp.filePath("doc.txt"));
        makeLink("script.lnk", tmp.filePath("job.py"));
        // These two point at each other and form the cycle that only the limit on links can end.
        makeLink("x.lnk", tmp.filePath("y.lnk"));
        makeLink("y.lnk", tmp.filePath("x.lnk"));
        // Two links to the test program itself, one with the .lnk suffix and one without, show
        // that the check for the own executable comes before the rule for links.
        makeLink("self-link", QCoreApplication::applicationFilePath());
        makeLink("self.lnk", QCoreApplication::applicationFilePath());
        // Chains of 16 and 17 links: c1 -> c2 -> ... -> doc.txt.
        for (int length : {16, 17}) {
            for (int i = 1; i <= length; ++i) {
                // The last link points at the document, the others at the next number. For 16,
                // chain16-1.lnk leads to chain16-2.lnk and so on, and chain16-16.lnk leads to
                // doc.txt.
                const QString next = i == length ? tmp.filePath("doc.txt")
                                                 : tmp.filePath(QStringLiteral("chain%1-%2.lnk").arg(length).arg(i + 1));
                makeLink(QStringLiteral("chain%1-%2.lnk").arg(length).arg(i), next);
            }
        }
    }

    // Ends the redirection of the settings before the temporary folder goes away with the test
    // object.
    void cleanupTestCase() { setConfigFilePathOverride(QString()); }

    void decisionOrder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("pyPath");
        QTest::addColumn<QString>("pyArgs");
        QTest::addColumn<QString>("cmdPath");
        QTest::addColumn<QString>("cmdArgs");
        // The kind of the first plan only. For a link it stays FollowLink, and the calls column
        // shows where the chain ends.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<QStringList>>("calls");
        QTest::addColumn<QStringList>("errors");

        // A row with the usual settings: an existing Python without arguments, and cmd with /k for
        // batch files. Leaving out the errors means that no ERROR line may appear.
        const auto row = [](const char *name, const QString &target, const char *kind,
                            const QList<QStringList> &calls, const QStringList &errors = {}) {
            QTest::newRow(name) << target << defaultPython << QString() << QStringLiteral("cmd")
                                << QStringLiteral("/k") << QString(kind) << calls << errors;
        };

        // Suffix tests are exact, whole and case-sensitive.
        // "PY" is no interpreter suffix: a script by its name, which the
        // desktop runs or opens as it would on a double click.
        row("capital PY takes the default action", "{tmp}/script.PY", "RunOrOpen", {{"runOrOpen", "{tmp}/script.PY"}});
        row("capital PNG is a document", "{tmp}/photo.PNG", "OpenDocument", {{"openDocument", "{tmp}/photo.PNG"}});
        row("png", "{tmp}/photo.png", "OpenDocument", {{"openDocument", "{tmp}/photo.png"}});
        // Neither a suffix that merely begins with "jpg" nor an unknown one counts as a document,
        // so the choice between running and opening is left to the desktop.
        row("jpgx is no image, and no known type", "{tmp}/photo.jpgx", "RunOrOpen",
            {{"runOrOpen", "{tmp}/photo.jpgx"}});

        // Pictures and other documents open in their application, whatever
        // their bits; only programs and scripts, by their name or without
        // an extension, may run.
        row("jpg", "{tmp}/holiday.jpg", "OpenDocument", {{"openDocument", "{tmp}/holiday.jpg"}});
        row("capital JPG is a document by its type", "{tmp}/holiday.JPG", "OpenDocument",
            {{"openDocument", "{tmp}/holiday.JPG"}});
        row("pdf", "{tmp}/report.pdf", "OpenDocument", {{"openDocument", "{tmp}/report.pdf"}});
        row("text", "{tmp}/doc.txt", "OpenDocument", {{"openDocument", "{tmp}/doc.txt"}});
        row("no extension", "{tmp}/bin/not-really-python", "RunOrOpen",
            {{"runOrOpen", "{tmp}/bin/not-really-python"}});
        row("shell script", "{tmp}/install.sh", "RunOrOpen", {{"runOrOpen", "{tmp}/install.sh"}});
        row("perl script", "{tmp}/tool.pl", "RunOrOpen", {{"runOrOpen", "{tmp}/tool.pl"}});
        row("AppImage", "{tmp}/Editor.AppImage", "RunOrOpen", {{"runOrOpen", "{tmp}/Editor.AppImage"}});
        row("desktop entry", "{tmp}/editor.desktop", "RunOrOpen", {{"runOrOpen", "{tmp}/editor.desktop"}});
        // The suffix here is "x86_64", the part after the last dot.
        row("unknown extension", "{tmp}/game.x86_64", "RunOrOpen", {{"runOrOpen", "{tmp}/game.x86_64"}});
        row("archive.tar.gz has the suffix gz", "{tmp}/archive.tar.gz", "OpenDocument",
            {{"openDocument", "{tmp}/archive.tar.gz"}});
        // initTestCase never makes this file, nor holiday.jpg or report.pdf. The name alone
        // decides, and a missing file is still handed to the desktop.
        row("missing file is not tested", "{tmp}/missing.txt", "OpenDocument", {{"openDocument", "{tmp}/missing.txt"}});

        // An address is opened as an address before any suffix rule.
        row("web address ending in .py", "http://example.com/tool.py", "OpenAddress",
            {{"openUrl", "http://example.com/tool.py"}});
        row("web address ending in .bat", "https://example.com/run.bat", "OpenAddress",
            {{"openUrl", "https://example.com/run.bat"}});
        row("web address ending in .exe", "https://example.com/setup.exe", "OpenAddress",
            {{"openUrl", "https://example.com/setup.exe"}});
        row("web page", "http://example.com/", "OpenAddress", {{"openUrl", "http://example.com/"}});
        // The pattern's "A-z" takes in the characters between 'Z' and 'a'.
        row("scheme with an underscore", "my_app://open", "OpenAddress", {{"openUrl", "my_app://open"}});
        // The scheme has to stand at the very start. This target starts with the temporary
        // folder's path, so it falls through to the rule for .txt.
        row("a path holding :// is no address", "{tmp}/odd://name.txt", "OpenDocument",
            {{"openDocument", "{tmp}/odd://name.txt"}});

        // The suffix rules come before the test for a folder: an existing folder called
        // pictures.png is opened as a document and never reaches ShowFolder.
        row("folder named .png is an image", "{tmp}/pictures.png", "OpenDocument",
            {{"openDocument", "{tmp}/pictures.png"}});
        // No suffix rule takes "jpgx", so the test on disk decides, and the folder has to exist
        // for this row.
        row("folder named .jpgx is a folder", "{tmp}/pictures.jpgx", "ShowFolder",
            {{"showFolder", "{tmp}/pictures.jpgx"}});
        // The same order holds for scripts: the folder's path becomes the interpreter's last
        // argument.
        row("folder named .py goes to the interpreter", "{tmp}/package.py", "Start",
            {{"startDetached", "{python}", "{tmp}/package.py"}});
        row("folder", "{tmp}/plain folder", "ShowFolder", {{"showFolder", "{tmp}/plain folder"}});

        row("program", "{tmp}/tool.exe", "Start", {{"startDetached", "{tmp}/tool.exe"}});
        // A recorded call lists the operation, the program and then each argument. The path with
        // blanks is a single element, so it was not split into a program and arguments.
        row("program with blanks is one program", "{tmp}/my tools/run me.exe", "Start",
            {{"startDetached", "{tmp}/my tools/run me.exe"}});

        // Only absolute paths start: a relative one would be looked up on
        // the search path, or read as an option by the interpreter.
        row("relative program", "logargs.exe", "Refused", {}, {"not an absolute path, not started: logargs.exe"});
        row("relative script that looks like an option", "--help.py", "Refused", {},
            {"not an absolute path, not started: --help.py"});
        row("relative folder", "plain folder", "Refused", {}, {"not an absolute path, not started: plain folder"});

        // An empty target ends quietly, with no call and no ERROR line.
        row("empty", "", "Nothing", {});
        row("own executable", "{self}", "OwnExecutable", {});
        {
            // Both spellings differ from applicationFilePath() as text but name the same file, so
            // comparing the plain strings would not recognise them.
            const QFileInfo self(QCoreApplication::applicationFilePath());
            const QString dotted = self.absolutePath() + "/./" + self.fileName();
            const QString doubled = self.absolutePath() + "//" + self.fileName();
            row("own executable through /./", dotted, "OwnExecutable", {});
            row("own executable through //", doubled, "OwnExecutable", {});
        }
        row("own executable through a symlink", "{tmp}/self-link", "OwnExecutable", {});
        row("own executable through a .lnk symlink", "{tmp}/self.lnk", "OwnExecutable", {});

        // The link is asked for its target once. The answer is empty, so the launch ends there
        // without a further call or an error.
        row("link with an empty target", "{tmp}/empty.lnk", "FollowLink", {{"resolveLink", "{tmp}/empty.lnk"}});
        // a.lnk gives b.lnk and b.lnk gives doc.txt: two lookups, then the document's own rule
        // applies to the end of the chain.
        row("link chain", "{tmp}/a.lnk", "FollowLink",
            {{"resolveLink", "{tmp}/a.lnk"}, {"resolveLink", "{tmp}/b.lnk"}, {"openDocument", "{tmp}/doc.txt"}});
        row("link to a script", "{tmp}/script.lnk", "FollowLink",
            {{"resolveLink", "{tmp}/script.lnk"}, {"startDetached", "{python}", "{tmp}/job.py"}});

        // Chains: sixteen links are followed, the seventeenth is refused, and
        // a cycle runs into the same limit.
        const auto chain = [&](const char *name, const QString &first, const std::function<QString(int)> &link,
                               int followed, bool reachesDocument) {
            QList<QStringList> calls;
            QStringList errors;
            QString current = first;
            for (int i = 0; i < followed; ++i) {
                calls << QStringList{"resolveLink", current};
                current = link(i + 1);
            }
            if (reachesDocument)
                calls << QStringList{"openDocument", current};
            else
                errors << "link chain longer than 16 links or circular, not followed: " + current;
            row(name, first, "FollowLink", calls, errors);
        };
        // Odd steps lead to y.lnk and even ones to x.lnk. The sixteenth is even, so the error
        // names x.lnk, where the chain began.
        chain("link cycle", "{tmp}/x.lnk", [](int i) { return QString(i % 2 ? "{tmp}/y.lnk" : "{tmp}/x.lnk"); }, 16,
              false);
        // The sixteenth lookup yields doc.txt, which is no link, so the limit is reached but not
        // exceeded.
        chain("chain of 16 links", "{tmp}/chain16-1.lnk",
              [](int i) { return i == 16 ? QString("{tmp}/doc.txt") : QString("{tmp}/chain16-%1.lnk").arg(i + 1); },
              16, true);
        // The sixteenth lookup yields chain17-17.lnk. That would be the seventeenth link, so it is
        // named in the error and never resolved.
        chain("chain of 17 links", "{tmp}/chain17-1.lnk",
              [](int i) { return QString("{tmp}/chain17-%1.lnk").arg(i + 1); }, 16, false);

        // Interpreter arguments: split at every comma, empty parts kept, the
        // target last.
        const auto withArgs = [](const char *name, const QString &target, const QString &pyPath, const QString &pyArgs,
                                 const QString &cmdPath, const QString &cmdArgs, const char *kind,
                                 const QList<QStringList> &calls, const QStringList &errors = {}) {
            QTest::newRow(name) << target << pyPath << pyArgs << cmdPath << cmdArgs << QString(kind) << calls
                                << errors;
        };
        withArgs("py with -u", "{tmp}/job.py", defaultPython, "-u", "cmd", "/k", "Start",
                 {{"startDetached", "{python}", "-u", "{tmp}/job.py"}});
        // Two commas in a row enclose an empty part, so "a,,b" becomes three arguments: a, an
        // empty one and b.
        withArgs("py with a,,b", "{tmp}/job.py", defaultPython, "a,,b", "cmd", "/k", "Start",
                 {{"startDetached", "{python}", "a", "", "b", "{tmp}/job.py"}});
        // A comma at the end adds an empty argument too: "-X,utf8," gives -X, utf8 and an empty
        // one, all before the script.
        withArgs("py with a trailing comma", "{tmp}/job.py", defaultPython, "-X,utf8,", "cmd", "/k", "Start",
                 {{"startDetached", "{python}", "-X", "utf8", "", "{tmp}/job.py"}});
        withArgs("bat with cmd /k", "{tmp}/job.bat", defaultPython, "", "cmd", "/k", "Start",
                 {{"startDetached", "cmd", "/k", "{tmp}/job.bat"}});
        // No program with an empty name is ever started.
        withArgs("py without an interpreter asks for one", "{tmp}/job.py", "", "-u", "cmd", "/k", "NeedsInterpreter",
                 {});
        // A path that is set but names no file counts the same as no path at all.
        withArgs("py whose interpreter is gone asks for one", "{tmp}/job.py", "{tmp}/bin/python-gone", "-u", "cmd",
                 "/k", "NeedsInterpreter", {});
        // Batch files differ from Python scripts here: without a command interpreter the user is
        // not asked, and the launch is refused with an ERROR line.
        withArgs("bat without a command interpreter", "{tmp}/job.bat", defaultPython, "", "", "", "Refused", {},
                 {"no command interpreter is set for batch files (ScriptInterpreter/Cmd \"path\"), not started: "
                  "{tmp}/job.bat"});
    }

    void decisionOrder()
    {
        QFETCH(QString, target);
        QFETCH(QString, pyPath);
        QFETCH(QString, pyArgs);
        QFETCH(QString, cmdPath);
        QFETCH(QString, cmdArgs);
        QFETCH(QString, kind);
        QFETCH(QList<QStringList>, calls);
        QFETCH(QStringList, errors);

        Interpreters interpreters;
        interpreters.python = {expand(pyPath), pyArgs};
        interpreters.cmd = {cmdPath, cmdArgs};
        // The plan is checked first and by itself, from settings passed in directly. The launch
        // below has to reach the same decision from the settings file.
        QCOMPARE(kindName(planLaunch(expand(target), interpreters).kind), kind);

        setInterpreters(expand(pyPath), pyArgs, cmdPath, cmdArgs);
        // launch() is not handed a shell, so the recording one has to be in place before it is
        // called.
        RecordingShell shell;
        // Starts after the settings are written, so only what is logged from here on is compared.
        LogCapture capture;
        // A spy sees only signals sent after it is connected, so it must exist before the launch.
        QSignalSpy asked(Launcher::instance(), &Launcher::interpreterNeeded);
        Launcher::instance()->launch(ConfigStore::KeyBinding(expand(target)));

        QList<QStringList> expected;
        for (const QStringList &call : calls)
            expected << expand(call);
        // The whole list is compared, so an extra, missing or reordered operation fails the row.
        QCOMPARE(shell.operations(), expected);
        QCOMPARE(errorLines(capture), expand(errors));
        // Only a script without its interpreter asks the user, once, after
        // the launch has returned.
        QCOMPARE(asked.count(), kind == QLatin1String("NeedsInterpreter") ? 1 : 0);
        // The signal's first argument is the path of the script that could not start.
        if (!asked.isEmpty())
            QCOMPARE(asked.first().first().toString(), expand(target));
    }

    // The interpreter settings are read again on every call.
    void interpreterSettingsReadOnEveryCall()
    {
        // The second interpreter has to exist as well, or the launch would ask for one instead of
        // starting the script.
        const QString other = tmp.filePath("bin/other-python");
        makeFile("bin/other-python");
        RecordingShell shell;

        setInterpreters(python, "-u", "cmd", "/k");
        Launcher::instance()->launch(ConfigStore::KeyBinding(tmp.filePath("job.py")));
        // Only the file changes between the launches; nothing tells the launcher. A remembered
        // setting would show up as the old path, "-u" or "/k" in the calls below.
        setInterpreters(other, "-B", "cmd", "/c");
        Launcher::instance()->launch(ConfigStore::KeyBinding(tmp.filePath("job.py")));
        Launcher::instance()->launch(ConfigStore::KeyBinding(tmp.filePath("job.bat")));

        const QList<QStringList> expected{{"startDetached", python, "-u", tmp.filePath("job.py")},
                                          {"startDetached", other, "-B", tmp.filePath("job.py")},
                                          {"startDetached", "cmd", "/c", tmp.filePath("job.bat")}};
        QCOMPARE(shell.operations(), expected);
    }

    // Names that a shell would take apart reach the operation whole.
    void hostileTargets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");

        // Quotes, separators, substitutions and a newline are all characters a command line would
        // interpret. Passed as one list element, each must arrive unchanged.
        const QStringList names{"with blanks", "double\"quote", "single'quote", "semi;colon", "amp&ersand",
                                "pi|pe", "$(touch pwned)", "`touch pwned`", "-leading dash", "new\nline",
                                "中文 文件"};
        for (const QString &name : names) {
            for (const char *kind : {"py", "bat", "exe", "txt", "folder"}) {
                // newRow takes a plain char pointer, so the bytes are held in a variable that
                // lives through the call. With 11 names and 5 kinds there are 55 rows.
                const QByteArray label = (QString(kind) + ": " + name).toUtf8();
                QTest::newRow(label.constData()) << name << QString(kind);
            }
        }
    }

    void hostileTargets()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        setInterpreters(python, QString(), "cmd", "/k");

        QString target = tmp.filePath("hostile/" + name);
        // A folder is recognised on disk and must be made. The other kinds are decided by their
        // suffix, so those files are never created.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else
            target += QLatin1Char('.') + kind;

        RecordingShell shell;
        Launcher::instance()->launch(ConfigStore::KeyBinding(target));

        // In each case the target is one whole element: the last argument for py and bat, the
        // program itself for exe.
        QList<QStringList> expected;
        if (kind == QLatin1String("py"))
            expected << QStringList{"startDetached", python, target};
        else if (kind == QLatin1String("bat"))
            expected << QStringList{"startDetached", "cmd", "/k", target};
        else if (kind == QLatin1String("exe"))
            expected << QStringList{"startDetached", target};
        else if (kind == QLatin1String("txt"))
            expected << QStringList{"openDocument", target};
        else
            expected << QStringList{"showFolder", target};
        QCOMPARE(shell.operations(), expected);
    }

    // A key's options on the plan: they add to what starts a program and
    // leave what only opens alone.
    void optionsOnThePlan_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("hideConsole");
        // Held as an int, which needs no metatype declaration of its own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("planArguments");
        QTest::addColumn<bool>("noConsole");
        const int start = int(LaunchPlan::Kind::Start);
        // The single quotes group the words, so -a 'b c' becomes two arguments, -a and b c.
        QTest::newRow("exe with arguments") << "$T/tool.exe" << "-a 'b c'" << false << start << "$T/tool.exe"
                                            << QStringList{"-a", "b c"} << false;
        // The order is the interpreter's own arguments, the script, then the key's: -u, job.py, x.
        // The console is avoided by choosing pythonw.exe, so noConsole stays false.
        QTest::newRow("python without console: pythonw beside")
            << "$T/job.py" << "x" << true << start << "$T/py/pythonw.exe" << QStringList{"-u", "$T/job.py", "x"}
            << false;
        // The command interpreter is kept here, and the plan carries the wish for no console as a
        // flag instead.
        QTest::newRow("batch without console") << "$T/job.bat" << "" << true << start << "/bin/cmd"
                                               << QStringList{"/c", "$T/job.bat"} << true;
        // A quote that is never closed leaves the arguments unclear, so the plan refuses the
        // launch and does not guess where they end.
        QTest::newRow("open quote refuses") << "$T/tool.exe" << "\"open" << false
                                            << int(LaunchPlan::Kind::Refused) << "" << QStringList{} << false;
        QTest::newRow("a document takes none") << "$T/notes.txt" << "-a" << true
                                               << int(LaunchPlan::Kind::OpenDocument) << "" << QStringList{} << false;
    }
    void optionsOnThePlan()
    {
        QFETCH(QString, target);
        QFETCH(QString, arguments);
        QFETCH(bool, hideConsole);
        QFETCH(int, kind);
        QFETCH(QString, program);
        QFETCH(QStringList, planArguments);
        QFETCH(bool, noConsole);
        // Hides the member expand() within this test and knows only the marker $T.
        const auto expand = [this](QString text) { return text.replace("$T", tmp.path()); };
        makeDir("py");
        // Makes pythonw.exe beside python.exe, for the row that expects it to be chosen.
        for (const char *name : {"tool.exe", "job.py", "job.bat", "notes.txt", "py/python.exe", "py/pythonw.exe"})
            makeFile(name);
        Interpreters interpreters;
        interpreters.python = {expand("$T/py/python.exe"), "-u"};
        interpreters.cmd = {"/bin/cmd", "/c"};
        KeyOptions options;
        options.arguments = arguments;
        options.hideConsole = hideConsole;
        options.workingDirectory = tmp.path();
        const LaunchPlan plan = planLaunch(expand(target), interpreters, options);
        QCOMPARE(int(plan.kind), kind);
        // The remaining fields are compared only for a plan that starts a program; for other kinds
        // the row's values are not looked at.
        if (plan.kind != LaunchPlan::Kind::Start)
            return;
        QCOMPARE(plan.program, expand(program));
        QStringList wanted;
        for (const QString &argument : planArguments)
            wanted << expand(argument);
        QCOMPARE(plan.arguments, wanted);
        QCOMPARE(plan.noConsole, noConsole);
        QCOMPARE(plan.workingDirectory, tmp.path());
    }

    // What a file's name says (a document, or nothing) is the same on every
    // launch of it, the first and the ones after.
    void documentByNameOnEveryLaunch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "notes.txt" << "OpenDocument";
        QTest::newRow("archive with two extensions") << "backup.tar.gz" << "OpenDocument";
        QTest::newRow("shell script") << "build.sh" << "RunOrOpen";
        QTest::newRow("no extension") << "run-me" << "RunOrOpen";
        QTest::newRow("extension nobody knows") << "tool.zq9" << "RunOrOpen";
    }

    // Asks for the plan three times in a row, so an answer that is remembered after the first time
    // must agree with it. The settings are left empty because none of these names needs an
    // interpreter.
    void documentByNameOnEveryLaunch()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        for (int launch = 1; launch <= 3; ++launch)
            QCOMPARE(kindName(planLaunch(tmp.filePath(name), Interpreters()).kind), kind);
    }

    // A program that needs no interpreter is handed over before the
    // interpreter settings are read: its launch waits for nothing it does not
    // use. The read is still logged, and before the start's own line. A
    // script needs the settings first; so does what the desktop opens.
    void programStartsBeforeTheSettingsAreRead_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("program by its suffix") << "{tmp}/tool.exe" << "startDetached" << false;
        // This counts as a program only because StartMarkingShell says so by its name.
        QTest::newRow("program file") << "{tmp}/run-me" << "runOrOpen" << false;
        QTest::newRow("script") << "{tmp}/job.py" << "startDetached" << true;
        QTest::newRow("document") << "{tmp}/doc.txt" << "openDocument" << true;
    }

    void programStartsBeforeTheSettingsAreRead()
    {
        QFETCH(QString, target);
        QFETCH(QString, operation);
        QFETCH(bool, readFirst);
        setInterpreters(python, "", "cmd", "/k");
        // setInterpreters() works on the same nodes that the launcher reads, so the capture starts
        // after it. Otherwise a line from the writing could be taken for the launch's own read.
        LogCapture capture;
        StartMarkingShell shell(capture);
        Launcher::instance()->launch(ConfigStore::KeyBinding(expand(target)));

        // Exactly one call is required before first() is used on the two lists below.
        QCOMPARE(shell.calls.size(), 1);
        QCOMPARE(shell.calls.first().operation, operation);
        const QStringList messages = capture.messages();
        const int read = firstMessageStartingWith(messages, QStringLiteral("Python, nodes count:"));
        QVERIFY2(read >= 0, qPrintable(messages.join('\n')));
        // An index below the count means the line was there before the start. With the read at
        // index 0, a count of 1 gives true, and a count of 0 means the program was handed over
        // first.
        QCOMPARE(read < shell.linesAtStart.first(), readFirst);
        // Only startDetached is checked for a line of its own. If that line were absent the search
        // would give -1, and since read is at least 0 the check would fail.
        if (operation == QLatin1String("startDetached"))
            QVERIFY(read < firstMessageStartingWith(messages, expand(shell.calls.first().program + " --> ")));
    }
};

// Creates the application object before the test object, which applicationFilePath() and the
// launcher's signals rely on. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(LauncherOrderTest)
#include "tst_launcher_order.moc"
