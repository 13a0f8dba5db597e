// The launcher's decision order, seen through a recording desktop: which
// operation each target reaches, with which exact program and arguments, and
// what the launcher logs on the way.

#include "store/ConfigDocument.h"
#include "LaunchRecorder.h"
#include "LogCapture.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "app/ScriptPathSettingDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

const QString defaultPython = QStringLiteral("{python}");

// The launcher's own log lines as "INFO: message" / "ERROR: message".
QStringList launcherLog(const LogCapture &log)
{
    QStringList out;
    for (const QString &line : log.all()) {
        if (!line.contains(QLatin1String(":PushButton::runScript:")))
            continue;
        const int start = line.indexOf(QLatin1String("\n\t\""));
        const QString level = line.startsWith(QLatin1String("[ERROR]")) ? QStringLiteral("ERROR: ")
                                                                         : QStringLiteral("INFO: ");
        out << level + line.mid(start + 3).chopped(1);
    }
    return out;
}

QStringList info(const QStringList &messages)
{
    QStringList out;
    for (const QString &m : messages)
        out << QStringLiteral("INFO: ") + m;
    return out;
}

} // namespace

class LauncherOrderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString python; // an existing file standing for the interpreter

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

    void setInterpreters(const QString &pyPath, const QString &pyArgs, const QString &cmdPath, const QString &cmdArgs)
    {
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("path", pyPath);
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("args", pyArgs);
        QtXMLHelper(configFilePath(), {"Cmd", "ScriptInterpreter"}).setNodeAttribute("path", cmdPath);
        QtXMLHelper(configFilePath(), {"Cmd", "ScriptInterpreter"}).setNodeAttribute("args", cmdArgs);
    }

    void makeDir(const QString &relative) { QVERIFY(QDir(tmp.path()).mkpath(relative)); }
    void makeFile(const QString &relative)
    {
        QFile f(tmp.path() + QLatin1Char('/') + relative);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void makeLink(const QString &relative, const QString &target)
    {
        QVERIFY(QFile::link(target, tmp.path() + QLatin1Char('/') + relative));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        setConfigFilePathOverride(tmp.filePath("config"));
        writeDefaultConfig();
        python = tmp.filePath("bin/not-really-python");
        makeDir("bin");
        makeFile("bin/not-really-python");

        // Folders whose names look like files.
        makeDir("pictures.png");
        makeDir("package.py");
        makeDir("plain folder");
        makeFile("empty.lnk");
        makeFile("doc.txt");
        makeFile("job.py");

        makeLink("a.lnk", tmp.filePath("b.lnk"));
        makeLink("b.lnk", tmp.filePath("doc.txt"));
        makeLink("script.lnk", tmp.filePath("job.py"));
        makeLink("x.lnk", tmp.filePath("y.lnk"));
        makeLink("y.lnk", tmp.filePath("x.lnk"));
        makeLink("self-link", QCoreApplication::applicationFilePath());
        makeLink("self.lnk", QCoreApplication::applicationFilePath());
        // Chains of 16 and 17 links: c1 -> c2 -> ... -> doc.txt.
        for (int length : {16, 17}) {
            for (int i = 1; i <= length; ++i) {
                const QString next = i == length ? tmp.filePath("doc.txt")
                                                 : tmp.filePath(QStringLiteral("chain%1-%2.lnk").arg(length).arg(i + 1));
                makeLink(QStringLiteral("chain%1-%2.lnk").arg(length).arg(i), next);
            }
        }
    }

    void cleanupTestCase() { setConfigFilePathOverride(QString()); }

    void decisionOrder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("pyPath");
        QTest::addColumn<QString>("pyArgs");
        QTest::addColumn<QString>("cmdPath");
        QTest::addColumn<QString>("cmdArgs");
        QTest::addColumn<QList<QStringList>>("calls");
        QTest::addColumn<QStringList>("log");

        const auto row = [](const char *name, const QString &target, const QList<QStringList> &calls,
                            const QStringList &log) {
            QTest::newRow(name) << target << defaultPython << QString() << QStringLiteral("cmd")
                                << QStringLiteral("/k") << calls << log;
        };
        const auto quoted = [](const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); };

        // Suffix tests are exact and case-sensitive.
        row("capital PY is a document", "{tmp}/script.PY", {{"openDocument", "{tmp}/script.PY"}},
            info({"{tmp}/script.PY"}));
        row("capital PNG opens without the quoted line", "{tmp}/photo.PNG", {{"openDocument", "{tmp}/photo.PNG"}},
            info({"{tmp}/photo.PNG"}));
        row("png", "{tmp}/photo.png", {{"openDocument", "{tmp}/photo.png"}},
            info({"{tmp}/photo.png", quoted("{tmp}/photo.png")}));
        row("jpgx matches the unanchored pattern", "{tmp}/photo.jpgx", {{"openDocument", "{tmp}/photo.jpgx"}},
            info({"{tmp}/photo.jpgx", quoted("{tmp}/photo.jpgx")}));
        row("archive.tar.gz has the suffix gz", "{tmp}/archive.tar.gz", {{"openDocument", "{tmp}/archive.tar.gz"}},
            info({"{tmp}/archive.tar.gz"}));
        row("missing file is not tested", "{tmp}/missing.txt", {{"openDocument", "{tmp}/missing.txt"}},
            info({"{tmp}/missing.txt"}));

        // The suffix test comes before the address test.
        row("web address ending in .py", "http://example.com/tool.py",
            {{"startDetached", "{python}", "http://example.com/tool.py"}},
            info({"http://example.com/tool.py", "{python}", "{python} --> http://example.com/tool.py"}));
        row("web address ending in .bat", "https://example.com/run.bat",
            {{"startDetached", "cmd", "/k", "https://example.com/run.bat"}},
            info({"https://example.com/run.bat", "cmd --> https://example.com/run.bat"}));
        // ... and the address test before the program test.
        row("web address ending in .exe", "https://example.com/setup.exe",
            {{"openUrl", "https://example.com/setup.exe"}}, info({"https://example.com/setup.exe"}));
        row("web page", "http://example.com/", {{"openUrl", "http://example.com/"}}, info({"http://example.com/"}));
        // The pattern's "A-z" takes in the characters between 'Z' and 'a'.
        row("scheme with an underscore", "my_app://open", {{"openUrl", "my_app://open"}}, info({"my_app://open"}));

        row("folder named .png is an image", "{tmp}/pictures.png", {{"openDocument", "{tmp}/pictures.png"}},
            info({"{tmp}/pictures.png", quoted("{tmp}/pictures.png")}));
        row("folder named .py goes to the interpreter", "{tmp}/package.py",
            {{"startDetached", "{python}", "{tmp}/package.py"}},
            info({"{tmp}/package.py", "{python}", "{python} --> {tmp}/package.py"}));
        row("folder", "{tmp}/plain folder", {{"showFolder", "{tmp}/plain folder"}},
            info({"{tmp}/plain folder", "{tmp}/plain folder"}));

        row("program", "{tmp}/tool.exe", {{"startDetached", "{tmp}/tool.exe"}},
            info({"{tmp}/tool.exe", quoted("{tmp}/tool.exe")}));
        row("program with blanks is one program", "{tmp}/my tools/run me.exe",
            {{"startDetached", "{tmp}/my tools/run me.exe"}},
            info({"{tmp}/my tools/run me.exe", quoted("{tmp}/my tools/run me.exe")}));

        row("empty", "", {}, info({""}));
        row("own executable", "{self}", {}, info({"{self}", "Killself..."}));
        {
            const QFileInfo self(QCoreApplication::applicationFilePath());
            const QString dotted = self.absolutePath() + "/./" + self.fileName();
            const QString doubled = self.absolutePath() + "//" + self.fileName();
            row("own executable through /./", dotted, {}, info({dotted, "Killself..."}));
            row("own executable through //", doubled, {}, info({doubled, "Killself..."}));
        }
        row("own executable through a symlink", "{tmp}/self-link", {}, info({"{tmp}/self-link", "Killself..."}));
        row("own executable through a .lnk symlink", "{tmp}/self.lnk", {}, info({"{tmp}/self.lnk", "Killself..."}));

        row("link with an empty target", "{tmp}/empty.lnk", {{"resolveLink", "{tmp}/empty.lnk"}},
            info({"{tmp}/empty.lnk", "lnk ", ""}));
        row("link chain", "{tmp}/a.lnk",
            {{"resolveLink", "{tmp}/a.lnk"}, {"resolveLink", "{tmp}/b.lnk"}, {"openDocument", "{tmp}/doc.txt"}},
            info({"{tmp}/a.lnk", "lnk {tmp}/b.lnk", "{tmp}/b.lnk", "lnk {tmp}/doc.txt", "{tmp}/doc.txt"}));
        row("link to a script", "{tmp}/script.lnk",
            {{"resolveLink", "{tmp}/script.lnk"}, {"startDetached", "{python}", "{tmp}/job.py"}},
            info({"{tmp}/script.lnk", "lnk {tmp}/job.py", "{tmp}/job.py", "{python}", "{python} --> {tmp}/job.py"}));

        // Chains: sixteen links are followed, the seventeenth is refused, and
        // a cycle runs into the same limit.
        const auto chain = [&](const char *name, const QString &first, const std::function<QString(int)> &link,
                               int followed, bool reachesDocument) {
            QList<QStringList> calls;
            QStringList log;
            QString current = first;
            for (int i = 0; i < followed; ++i) {
                const QString next = link(i + 1);
                calls << QStringList{"resolveLink", current};
                log << "INFO: " + current << "INFO: lnk " + next;
                current = next;
            }
            log << "INFO: " + current;
            if (reachesDocument)
                calls << QStringList{"openDocument", current};
            else
                log << "ERROR: link chain longer than 16 links or circular, not followed: " + current;
            row(name, first, calls, log);
        };
        chain("link cycle", "{tmp}/x.lnk", [](int i) { return QString(i % 2 ? "{tmp}/y.lnk" : "{tmp}/x.lnk"); }, 16,
              false);
        chain("chain of 16 links", "{tmp}/chain16-1.lnk",
              [](int i) { return i == 16 ? QString("{tmp}/doc.txt") : QString("{tmp}/chain16-%1.lnk").arg(i + 1); },
              16, true);
        chain("chain of 17 links", "{tmp}/chain17-1.lnk",
              [](int i) { return QString("{tmp}/chain17-%1.lnk").arg(i + 1); }, 16, false);

        // Interpreter arguments: split at every comma, empty parts kept, the
        // target last.
        const auto withArgs = [](const char *name, const QString &target, const QString &pyArgs,
                                 const QString &cmdPath, const QString &cmdArgs, const QList<QStringList> &calls,
                                 const QStringList &log) {
            QTest::newRow(name) << target << defaultPython << pyArgs << cmdPath << cmdArgs << calls << log;
        };
        withArgs("py with -u", "{tmp}/job.py", "-u", "cmd", "/k", {{"startDetached", "{python}", "-u", "{tmp}/job.py"}},
                 info({"{tmp}/job.py", "{python}", "{python} --> {tmp}/job.py"}));
        withArgs("py with a,,b", "{tmp}/job.py", "a,,b", "cmd", "/k",
                 {{"startDetached", "{python}", "a", "", "b", "{tmp}/job.py"}},
                 info({"{tmp}/job.py", "{python}", "{python} --> {tmp}/job.py"}));
        withArgs("py with a trailing comma", "{tmp}/job.py", "-X,utf8,", "cmd", "/k",
                 {{"startDetached", "{python}", "-X", "utf8", "", "{tmp}/job.py"}},
                 info({"{tmp}/job.py", "{python}", "{python} --> {tmp}/job.py"}));
        withArgs("bat with cmd /k", "{tmp}/job.bat", "", "cmd", "/k", {{"startDetached", "cmd", "/k", "{tmp}/job.bat"}},
                 info({"{tmp}/job.bat", "cmd --> {tmp}/job.bat"}));
        withArgs("bat without a command interpreter", "{tmp}/job.bat", "", "", "", {{"startDetached", "", "{tmp}/job.bat"}},
                 info({"{tmp}/job.bat", " --> {tmp}/job.bat"}));
    }

    void decisionOrder()
    {
        QFETCH(QString, target);
        QFETCH(QString, pyPath);
        QFETCH(QString, pyArgs);
        QFETCH(QString, cmdPath);
        QFETCH(QString, cmdArgs);
        QFETCH(QList<QStringList>, calls);
        QFETCH(QStringList, log);

        setInterpreters(expand(pyPath), pyArgs, cmdPath, cmdArgs);
        LaunchRecorder shell;
        LogCapture capture;
        PushButton::runScript(expand(target));

        QList<QStringList> expected;
        for (const QStringList &call : calls)
            expected << expand(call);
        QCOMPARE(shell.calls, expected);
        QCOMPARE(launcherLog(capture), expand(log));
    }

    // The interpreter settings are read again on every call.
    void interpreterSettingsReadOnEveryCall()
    {
        const QString other = tmp.filePath("bin/other-python");
        makeFile("bin/other-python");
        LaunchRecorder shell;

        setInterpreters(python, "-u", "cmd", "/k");
        PushButton::runScript(tmp.filePath("job.py"));
        setInterpreters(other, "-B", "cmd", "/c");
        PushButton::runScript(tmp.filePath("job.py"));
        PushButton::runScript(tmp.filePath("job.bat"));

        const QList<QStringList> expected{{"startDetached", python, "-u", tmp.filePath("job.py")},
                                          {"startDetached", other, "-B", tmp.filePath("job.py")},
                                          {"startDetached", "cmd", "/c", tmp.filePath("job.bat")}};
        QCOMPARE(shell.calls, expected);
    }

    // Without a usable interpreter a script opens the path dialog, without a
    // parent and modally, and starts nothing.
    void missingInterpreterOpensDialog_data()
    {
        QTest::addColumn<QString>("pyPath");
        QTest::newRow("no path") << QString();
        QTest::newRow("path names no file") << QStringLiteral("{tmp}/bin/python-gone");
    }

    void missingInterpreterOpensDialog()
    {
        QFETCH(QString, pyPath);
        setInterpreters(expand(pyPath), "-u", "cmd", "/k");
        LaunchRecorder shell;
        LogCapture capture;

        QPointer<QWidget> seen;
        bool opened = false;
        bool modal = false;
        bool parentless = false;
        QString field = QStringLiteral("not looked at");
        QObject context; // drops the timer should the dialog never open
        QTimer::singleShot(0, &context, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !qobject_cast<ScriptPathSettingDialog *>(dialog))
                return;
            seen = dialog;
            opened = true;
            modal = dialog->isModal();
            parentless = dialog->parentWidget() == nullptr;
            field = dialog->findChild<QLineEdit *>("lineEdit")->text();
            dialog->close();
        });
        PushButton::runScript(tmp.filePath("job.py"));

        QVERIFY2(opened, "the interpreter path dialog did not open");
        QVERIFY(modal);
        QVERIFY(parentless);
        QCOMPARE(field, QString());
        QVERIFY(shell.calls.isEmpty());
        QCOMPARE(launcherLog(capture), info({tmp.filePath("job.py"), expand(pyPath)}));
        // The dialog lived for its modal run only.
        QVERIFY(seen.isNull());
    }

    // Names that a shell would take apart reach the operation whole.
    void hostileTargets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");

        const QStringList names{"with blanks", "double\"quote", "single'quote", "semi;colon", "amp&ersand",
                                "pi|pe", "$(touch pwned)", "`touch pwned`", "-leading dash", "new\nline",
                                "中文 文件"};
        for (const QString &name : names) {
            for (const char *kind : {"py", "bat", "exe", "txt", "folder"}) {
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
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else
            target += QLatin1Char('.') + kind;

        LaunchRecorder shell;
        PushButton::runScript(target);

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
        QCOMPARE(shell.calls, expected);
    }
};

QTEST_MAIN(LauncherOrderTest)
#include "tst_launcher_order.moc"
