#include "ProgramCopy.h"
#include "hotkeys/PlatformEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The application object started the way the program starts it, against X:
// no OpenGL integration is loaded, and the variable that keeps it out is gone
// again before anything is launched.
class TestPlatformEnvironmentX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translucentWindowWithoutOpenGl()
    {
        QWidget window;
        window.setWindowOpacity(0.96);
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt5XcbQpa"));
        // Qt's GUI library links libGL itself; the integration plugin is what
        // would open the display's GLX and load a driver.
        QVERIFY2(!mapped.contains("xcbglintegrations"), "an OpenGL integration was loaded");
    }

    void launchedProgramsDoNotInheritTheChoice()
    {
        QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
        QProcess child;
        child.start(QStringLiteral("/usr/bin/env"), QStringList());
        QVERIFY(child.waitForFinished(10000));
        const QByteArray environment = child.readAllStandardOutput();
        QVERIFY(environment.contains("DISPLAY="));
        QVERIFY(!environment.contains("QT_XCB_GL_INTEGRATION"));
    }

    // The same, for the program as it starts: a key's hotkey launches a
    // script that writes down its environment.
    void programStartsThisWay()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = copyOfProgram(dir.path());
        QVERIFY(!exe.isEmpty());
        const QString dump = dir.path() + QStringLiteral("/environment.txt");
        const QString script = dir.path() + QStringLiteral("/dump-environment");
        QFile scriptFile(script);
        QVERIFY(scriptFile.open(QIODevice::WriteOnly));
        // Each run writes a file of its own first: the presses go on until the
        // first file is there, so on a slow machine a second run may overlap.
        scriptFile.write("#!/bin/sh\nenv > '" + QFile::encodeName(dump) + ".'$$ && mv '" + QFile::encodeName(dump)
                         + ".'$$ '" + QFile::encodeName(dump) + "'\n");
        scriptFile.close();
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));

        QByteArray keys;
        for (int n = 1; n <= 9; ++n)
            keys += n == 5 ? "<Num5 fullFilePath=\"" + QFile::encodeName(script) + "\" shortcuts=\"Alt|Ctrl\"/>"
                           : QByteArray("<Num") + QByteArray::number(n) + "/>";
        QFile config(dir.path() + QStringLiteral("/config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Application Version=\"1.0.0\"><System><Window/></System>"
                     "<ScriptInterpreter><Python/><Cmd/></ScriptInterpreter><KeypadMain>"
                     + keys + "</KeypadMain><KeypadNumber/></Application>\n");
        config.close();

        QProcess pellora;
        pellora.setWorkingDirectory(dir.path());
        pellora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pellora.start(exe, QStringList());
        QVERIFY(pellora.waitForStarted(10000));
        // Pressed until the grab is in place: then the script runs once.
        QVERIFY(QTest::qWaitFor([&] {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+5")});
            return QFile::exists(dump) || pellora.state() == QProcess::NotRunning;
        }, 30000));
        QVERIFY(QFile::exists(dump));

        QFile environment(dump);
        QVERIFY(environment.open(QIODevice::ReadOnly));
        const QByteArray variables = environment.readAll();
        QVERIFY(variables.contains("DISPLAY="));
        QVERIFY2(!variables.contains("QT_XCB_GL_INTEGRATION"), "the launched program inherited the choice");

        QFile maps(QStringLiteral("/proc/%1/maps").arg(pellora.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt5XcbQpa"));
        QVERIFY2(!mapped.contains("xcbglintegrations"), "an OpenGL integration was loaded");

        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+q")});
        if (!pellora.waitForFinished(15000)) {
            pellora.kill();
            pellora.waitForFinished();
        }
        QCOMPARE(pellora.exitCode(), 0);
    }
};

int main(int argc, char *argv[])
{
    // The user has not chosen an integration.
    qunsetenv("QT_XCB_GL_INTEGRATION");
    PlatformEnvironment::instance()->prepare();
    QApplication app(argc, argv);
    PlatformEnvironment::instance()->settle();
    TestPlatformEnvironmentX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platformenvironment_x11.moc"
