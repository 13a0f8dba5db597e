/*
 * Runs PlatformEnvironment::prepare() under different variables and checks what it leaves in
 * QT_QPA_PLATFORM and QT_XCB_GL_INTEGRATION. prepare() changes the environment of the whole
 * process, so init() and cleanup() save and restore the variables around each table row, and no
 * row sees the result of another. In the tables "-" means not set, both as an input and as an
 * expected result.
 */
#include "hotkeys/PlatformEnvironment.h"

#include <QTest>

// The platform plugin chosen before the application object exists.
class TestPlatformEnvironment : public QObject
{
    Q_OBJECT

private:
    // Holds only the variables that were set; a name missing here tells cleanup() to unset it,
    // which keeps unset apart from empty.
    QHash<QByteArray, QByteArray> saved;
    const QList<QByteArray> names{"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION"};

    static void setOrUnset(const char *name, const QString &value)
    {
        // "-" stands for a variable that is not set at all.
        if (value == QLatin1String("-"))
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }

private Q_SLOTS:
    void init()
    {
        saved.clear();
        for (const QByteArray &name : names) {
            if (qEnvironmentVariableIsSet(name.constData()))
                saved.insert(name, qgetenv(name.constData()));
        }
    }
    void cleanup()
    {
        for (const QByteArray &name : names) {
            if (saved.contains(name))
                qputenv(name.constData(), saved.value(name));
            else
                qunsetenv(name.constData());
        }
    }

    void choosesXWayland_data()
    {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Wayland with XWayland") << "wayland-0" << ":0" << "-" << "xcb";
        QTest::newRow("Wayland, platform empty") << "wayland-0" << ":0" << "" << "xcb";
        QTest::newRow("user's choice kept") << "wayland-0" << ":0" << "wayland" << "wayland";
        // The xcb plugin needs an X server: without DISPLAY the platform variable must stay unset.
        // The next row expects the same for an empty DISPLAY.
        QTest::newRow("Wayland without XWayland") << "wayland-0" << "-" << "-" << "-";
        QTest::newRow("Wayland, DISPLAY empty") << "wayland-0" << "" << "-" << "-";
        QTest::newRow("X11 session") << "-" << ":0" << "-" << "-";
        QTest::newRow("X11 session, empty Wayland") << "" << ":0" << "-" << "-";
        QTest::newRow("no display at all") << "-" << "-" << "-" << "-";
        QTest::newRow("offscreen kept") << "-" << "-" << "offscreen" << "offscreen";
    }
    void choosesXWayland()
    {
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, expected);
        setOrUnset("WAYLAND_DISPLAY", wayland);
        setOrUnset("DISPLAY", display);
        setOrUnset("QT_QPA_PLATFORM", platform);

        // Called anew for each row, so the expected values hold only if it reads the variables at
        // every call.
        PlatformEnvironment::instance()->prepare();

        // qEnvironmentVariable() gives an empty string for unset and empty alike, so unset is
        // mapped to the table's "-" first.
        const QString actual = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                                   ? qEnvironmentVariable("QT_QPA_PLATFORM")
                                   : QStringLiteral("-");
        QCOMPARE(actual, expected);
        // The display variables themselves are left as they were.
        QCOMPARE(qEnvironmentVariableIsSet("WAYLAND_DISPLAY"), wayland != QLatin1String("-"));
        QCOMPARE(qEnvironmentVariableIsSet("DISPLAY"), display != QLatin1String("-"));
    }

    // No OpenGL integration unless the user asked for one.
    void leavesOpenGlOut_data()
    {
        QTest::addColumn<QString>("integration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not set") << "-" << "none";
        QTest::newRow("empty") << "" << "none";
        QTest::newRow("user's GLX kept") << "xcb_glx" << "xcb_glx";
        QTest::newRow("user's EGL kept") << "xcb_egl" << "xcb_egl";
    }
    void leavesOpenGlOut()
    {
        QFETCH(QString, integration);
        QFETCH(QString, expected);
        setOrUnset("QT_XCB_GL_INTEGRATION", integration);

        PlatformEnvironment::instance()->prepare();

        // An unset variable would read as empty here, which matches no expected value, so no "-"
        // is needed.
        QCOMPARE(qEnvironmentVariable("QT_XCB_GL_INTEGRATION"), expected);
    }
};

// No application object is created, so values such as "xcb" or "offscreen" are only compared and
// no platform plugin is loaded.
QTEST_APPLESS_MAIN(TestPlatformEnvironment)
#include "tst_platformenvironment.moc"
