// "打开所在文件夹" on a desktop without a session bus opens the containing
// folder instead.

#include "system/PlatformShell.h"
#include "XdgSandbox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QtTest>

#include <cstdio>

// The sandbox is held by reference, so it must outlive the test object; main() declares it first
// and thus destroys it last.
class XdgNoBusTest : public QObject
{
    Q_OBJECT

public:
    explicit XdgNoBusTest(const XdgSandbox &sandbox)
        : sandbox(sandbox)
    {
    }

private:
    const XdgSandbox &sandbox;

private Q_SLOTS:
    void showItemOpensContainingFolder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file") << "items/some file 中文.txt" << "items";
        QTest::newRow("folder") << "items/sub folder" << "items";
        // The trailing slash must not turn the folder itself into its own parent: "items/sub
        // folder/" still has to open "items".
        QTest::newRow("folder written with a slash at the end") << "items/sub folder/" << "items";
    }

    void showItemOpensContainingFolder()
    {
        QFETCH(QString, item);
        QFETCH(QString, folder);
        // With a session bus the rows would not show the fallback, so a connected bus fails the
        // test at once.
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        QVERIFY(QDir(sandbox.path()).mkpath("items/sub folder"));
        QVERIFY(XdgSandbox::write(sandbox.filePath("items/some file 中文.txt"), "x\n"));
        // A marker left by the previous row would end the wait below before this row's opener has
        // run.
        sandbox.clearMarkers();

        PlatformShell::instance()->showItemInFolder(sandbox.filePath(item));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), 30000);
        QCOMPARE(sandbox.marker("opener"), QStringList{sandbox.filePath(folder)});
    }
};

int main(int argc, char **argv)
{
    XdgSandbox sandbox;
    QString error;
    if (!sandbox.setUp(&error)) {
        std::fprintf(stderr, "tst_xdg_nobus: %s\n", qPrintable(error));
        return 1;
    }
    // Set before the application object exists, so that no connection is tried with the address
    // inherited from the environment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + sandbox.filePath("no-bus").toUtf8());
    QApplication app(argc, argv);
    XdgNoBusTest test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xdg_nobus.moc"
