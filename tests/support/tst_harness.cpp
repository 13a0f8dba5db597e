// The harness every test runs in: a clean environment, a private display of
// the asked size, and a guard against dialogs nobody answers.
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The outcome of one child process. finished is false when the program did not start or ran out of
// time, so it has to be checked along with exitCode.
struct Result
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs a program to its end under the given environment. The channels are merged, so output also
// carries what the program wrote to its error channel, which the tests print when a check fails.
Result run(const QString &program, const QStringList &args, int timeoutMs,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Result r;
    // The start has 10 s of its own and timeoutMs counts from there. A program that does not start
    // is not waited for any further.
    r.finished = p.waitForStarted(10000) && p.waitForFinished(timeoutMs);
    if (!r.finished) {
        // A program over its time is killed and then reaped, so its output up to that point can
        // still be read below.
        p.kill();
        p.waitForFinished(5000);
    }
    // An exit code means something only after a normal exit. A process ended by a signal gives -1,
    // which equals no status the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// Turns the output of `env` into name and value pairs, one for each line that is not empty.
QMap<QString, QString> parseEnv(const QString &text)
{
    QMap<QString, QString> vars;
    // The name ends at the first "=" and the value keeps the later ones:
    // "DBUS_SESSION_BUS_ADDRESS=unix:path=/caller/bus" gives the value "unix:path=/caller/bus".
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        vars.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return vars;
}

} // namespace

// Each test starts the harness's scripts as child processes and judges them by exit status and
// output. CLEAN_ENV, WITH_XVFB and UNANSWERED_DIALOG must be defined by the build as string
// literals.
class tst_Harness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callerSettingsDoNotReachTheTest();
    void settingsMadeForTheTestStay();
    void languageNamedForTheTestStays_data();
    void languageNamedForTheTestStays();
    void privateDisplayOfTheAskedSize();
    void commandStatusIsTheTestsStatus();
    void leftoversEndWithTheTest();
    void unansweredDialogFailsTheTestQuickly();
};

// What a developer's desktop session exports, as ctest would pass it on.
static QProcessEnvironment callerSession()
{
    // Starts from the real environment, so PATH still leads to sh and env; the session's values
    // then replace or join what is there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QList<QPair<QString, QString>> session = {
        {"QT_SCALE_FACTOR", "1.5"},
        {"QT_SCREEN_SCALE_FACTORS", "2"},
        {"QT_FONT_DPI", "144"},
        {"QT_STYLE_OVERRIDE", "fusion"},
        {"QT_QPA_PLATFORMTHEME", "gtk3"},
        {"QT_QPA_PLATFORM", "wayland"},
        {"XDG_CURRENT_DESKTOP", "KDE"},
        {"XDG_CONFIG_HOME", "/caller/config"},
        {"XDG_DATA_DIRS", "/caller/share"},
        {"DESKTOP_SESSION", "plasma"},
        {"KDE_FULL_SESSION", "true"},
        {"GDK_SCALE", "2"},
        {"DISPLAY", ":99"},
        {"WAYLAND_DISPLAY", "wayland-0"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/caller/bus"},
        {"LC_ALL", "de_DE.UTF-8"},
        {"LANG", "de_DE.UTF-8"},
        {"LANGUAGE", "de"},
        {"HOME", "/caller/home"},
        {"TERMINAL", "caller-terminal"},
    };
    for (const auto &var : session)
        env.insert(var.first, var.second);
    return env;
}

void tst_Harness::callerSettingsDoNotReachTheTest()
{
    // The shell stands for ctest: the caller's session is its environment.
    const Result r = run(QStringLiteral("sh"), {"-c", "\"$0\" -- env; exit $?", CLEAN_ENV}, 20000, callerSession());
    // In `sh -c` the first word after the script becomes $0, here the path of CLEAN_ENV. The
    // closing `exit $?` hands its status on as the shell's own.
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
    const QMap<QString, QString> env = parseEnv(r.output);
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_STYLE_OVERRIDE",
                             "QT_QPA_PLATFORMTHEME", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_CONFIG_HOME",
                             "XDG_DATA_DIRS", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GDK_SCALE", "DISPLAY",
                             "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "LC_ALL", "TERMINAL"})
        QVERIFY2(!env.contains(QLatin1String(name)), qPrintable(QLatin1String(name) + "=" + env.value(name)));
    // A home and runtime folder of its own, and one locale.
    QVERIFY(!env.value("HOME").isEmpty());
    QVERIFY(env.value("HOME") != QLatin1String("/caller/home"));
    // section(0, -2) drops the last part of the path: for a home "/tmp/x/home" it leaves "/tmp/x",
    // and the runtime folder has to lie below that.
    QVERIFY(env.value("XDG_RUNTIME_DIR").startsWith(env.value("HOME").section('/', 0, -2)));
    // LC_ALL would outrank LANG, so this value decides the locale only because LC_ALL was found
    // absent above.
    QCOMPARE(env.value("LANG"), QStringLiteral("C.UTF-8"));
    // The interface speaks Chinese, the language its texts are written in.
    QCOMPARE(env.value("LANGUAGE"), QStringLiteral("zh_CN"));
    // Everything else passes.
    QCOMPARE(env.value("PATH"), qEnvironmentVariable("PATH"));
}

void tst_Harness::settingsMadeForTheTestStay()
{
    // As ctest's ENVIRONMENT property and pellora_add_test's ENV give them.
    const Result r = run(QStringLiteral("sh"),
                         {"-c", "QT_SCALE_FACTOR=2 QT_FOR_THIS_TEST=yes \"$0\" QT_QPA_PLATFORM=offscreen -- env; exit $?",
                          CLEAN_ENV},
                         20000, callerSession());
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
    const QMap<QString, QString> env = parseEnv(r.output);
    // The session says 1.5 and the command's own assignment says 2, so a 2 here shows that the
    // value made for the test came through.
    QCOMPARE(env.value("QT_SCALE_FACTOR"), QStringLiteral("2"));
    QCOMPARE(env.value("QT_FOR_THIS_TEST"), QStringLiteral("yes"));
    // This one was given as an argument before "--", the other way of naming a variable, and it
    // replaces the session's "wayland".
    QCOMPARE(env.value("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeping the named settings must not let the rest of the session in.
    QVERIFY(!env.contains("QT_STYLE_OVERRIDE"));
}

// A test that names a language gets that one alone; the Chinese default does
// not override it.
void tst_Harness::languageNamedForTheTestStays_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::newRow("LANG") << "LANG=en_US.UTF-8";
    QTest::newRow("LC_ALL") << "LC_ALL=en_US.UTF-8";
    QTest::newRow("LC_MESSAGES") << "LC_MESSAGES=de_DE.UTF-8";
    QTest::newRow("LANGUAGE") << "LANGUAGE=fr";
}

void tst_Harness::languageNamedForTheTestStays()
{
    QFETCH(QString, assignment);
    const Result r = run(QStringLiteral("sh"), {"-c", "\"$0\" \"$1\" -- env; exit $?", CLEAN_ENV, assignment},
                         20000, callerSession());
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
    const QMap<QString, QString> env = parseEnv(r.output);
    // Splits the row's text at the first "=": "LANG=en_US.UTF-8" asks for LANG to be
    // "en_US.UTF-8".
    QCOMPARE(env.value(assignment.section('=', 0, 0)), assignment.section('=', 1));
    // gettext prefers LANGUAGE to LANG, LC_ALL and LC_MESSAGES, so a leftover "zh_CN" or the
    // session's "de" would defeat the language that the row names. The LANGUAGE row is left out
    // because it sets that variable itself.
    if (!assignment.startsWith("LANGUAGE="))
        QVERIFY2(!env.contains("LANGUAGE"), qPrintable(env.value("LANGUAGE")));
}

void tst_Harness::privateDisplayOfTheAskedSize()
{
    const Result r = run(WITH_XVFB, {"--screen", "1024x768x24", "sh", "-c",
                                     "xdpyinfo | grep dimensions; echo \"display=$DISPLAY qpa=$QT_QPA_PLATFORM\""},
                         30000);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
    QVERIFY2(r.output.contains(QRegularExpression("dimensions:\\s+1024x768 pixels")), qPrintable(r.output));
    QVERIFY2(r.output.contains(QRegularExpression("display=:\\d+ qpa=xcb")), qPrintable(r.output));

    // Started for a caller that keeps it: the display answers until stopped.
    const Result started = run(WITH_XVFB, {"--start", "--screen", "800x600x24"}, 30000);
    QVERIFY2(started.finished && started.exitCode == 0, qPrintable(started.output));
    // The start prints one line, the display and a process id, such as ":5 1234". The second
    // capture is what gets stopped below.
    const QRegularExpressionMatch m = QRegularExpression("^(:\\d+) (\\d+)$").match(started.output.trimmed());
    QVERIFY2(m.hasMatch(), qPrintable(started.output));
    const Result info = run("xdpyinfo", {"-display", m.captured(1)}, 10000);
    // Stops the display before the size is checked, because a failed check returns from the test
    // at once and would leave it running.
    QProcess::execute("kill", {m.captured(2)});
    QVERIFY2(info.output.contains(QRegularExpression("dimensions:\\s+800x600 pixels")), qPrintable(info.output));
    // `kill -0` sends no signal and only asks whether the process exists; a status other than 0
    // means that it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute("kill", {"-0", m.captured(2)}) != 0, 10000);
}

void tst_Harness::commandStatusIsTheTestsStatus()
{
    // 3 and 4 differ from 0 and from the common failure status 1, so a script that reports a
    // status of its own cannot pass by chance.
    QCOMPARE(run(WITH_XVFB, {"sh", "-c", "exit 3"}, 30000).exitCode, 3);
    QCOMPARE(run(CLEAN_ENV, {"--", "sh", "-c", "exit 4"}, 30000).exitCode, 4);
}

void tst_Harness::leftoversEndWithTheTest()
{
    // A daemon the test started and never stopped, holding the output open.
    const Result r = run(CLEAN_ENV, {"--", "sh", "-c", "sleep 300 & echo $!"}, 20000);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.output));
    // The last line is the process id that the shell echoed, whatever was printed before it.
    const QString pid = r.output.trimmed().section(QLatin1Char('\n'), -1);
    QVERIFY2(pid.toInt() > 0, qPrintable(r.output));
    // The sleep would last 300 s, so its being gone within 10 s cannot be its natural end.
    QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute("kill", {"-0", pid}) != 0, 10000);
}

void tst_Harness::unansweredDialogFailsTheTestQuickly()
{
    QElapsedTimer clock;
    clock.start();
    const Result r = run(CLEAN_ENV, {"QT_QPA_PLATFORM=offscreen", "--", UNANSWERED_DIALOG}, 60000);
    // The 60 s limit is only the backstop: reaching it means that nothing ended the wait on the
    // dialog.
    QVERIFY2(r.finished, "the unanswered dialog hung its test");
    qInfo("ended after %lld ms", clock.elapsed());
    QVERIFY2(r.exitCode != 0, qPrintable(r.output));
    // The failure has to name the test function and the title of the box, so that the log tells
    // which dialog was left open.
    QVERIFY2(r.output.contains(QRegularExpression("FAIL!\\s+: UnansweredDialog::waitsOnAMessageBox\\(\\) "
                                                  "QMessageBox \"提示\" was still open")),
             qPrintable(r.output));
    // The rest of the run goes on.
    QVERIFY2(r.output.contains("the next test ran"), qPrintable(r.output));
}

// A core application is enough here, since windows and displays belong to the child processes.
QTEST_GUILESS_MAIN(tst_Harness)
#include "tst_harness.moc"
