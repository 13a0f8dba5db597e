#include "hotkeys/PlatformEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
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
