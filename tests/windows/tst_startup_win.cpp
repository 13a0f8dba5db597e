// Runs on Windows (here: under Wine). setStartup() changes the real per-user Run
// key; every check reads the registry back with the system's own reg.exe, not
// through QSettings, so the test does not trust the code it checks.
#include "system/common_functions.h"

#include "LogCapture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

const QString runKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString foreignValue = QStringLiteral("\"C:\\Other copy\\Pellora.exe\"");

struct RegResult
{
    int exitCode = -1;
    QString output;
};

RegResult reg(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("reg.exe"), arguments);
    RegResult result;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("reg.exe did not finish: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// The executable's name up to its first dot: the name Windows programs are
// registered under when they set none of their own.
QString valueName()
{
    const QString fileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return fileName.left(fileName.indexOf(QLatin1Char('.')));
}

QString backslashedPath()
{
    return QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The value's data as reg.exe shows it, or a null string when it is absent.
QString queryValue(bool *ok)
{
    *ok = true;
    const RegResult result = reg({QStringLiteral("query"), runKey, QStringLiteral("/v"), valueName()});
    if (result.exitCode != 0)
        return QString(); // absent (reg.exe fails for a missing value)
    // "    <name>    REG_SZ    <data>"
    const QString marker = QStringLiteral("    REG_SZ    ");
    for (const QString &line : result.output.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(marker);
        if (at >= 0 && line.left(at).trimmed().compare(valueName(), Qt::CaseInsensitive) == 0) {
            QString data = line.mid(at + marker.size());
            while (data.endsWith(QLatin1Char('\r')))
                data.chop(1);
            return data.isNull() ? QStringLiteral("") : data;
        }
    }
    *ok = false;
    qWarning("unexpected reg.exe output: %s", qPrintable(result.output));
    return QString();
}

bool deleteValue()
{
    const RegResult result =
        reg({QStringLiteral("delete"), runKey, QStringLiteral("/v"), valueName(), QStringLiteral("/f")});
    bool ok = false;
    return result.exitCode == 0 || (queryValue(&ok).isNull() && ok);
}

bool addValue(const QString &data)
{
    const RegResult result = reg({QStringLiteral("add"), runKey, QStringLiteral("/v"), valueName(),
                                  QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"),
                                  data, QStringLiteral("/f")});
    bool ok = false;
    return result.exitCode == 0 && queryValue(&ok) == data && ok;
}

} // namespace

class tst_StartupWin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void nameHoldsASecondDot();
    void runKeyRoundTrip_data();
    void runKeyRoundTrip();
    void switchOnThenOff();
};

void tst_StartupWin::init()
{
    QVERIFY(deleteValue());
}

void tst_StartupWin::cleanupTestCase()
{
    deleteValue();
}

// The executable is built with a dotted name ("tst_startup.win.exe"), so every
// case below also shows that only the part before the first dot names the value.
void tst_StartupWin::nameHoldsASecondDot()
{
    const QString fileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY2(fileName.count(QLatin1Char('.')) >= 2, qPrintable(fileName));
    QCOMPARE(valueName(), QStringLiteral("tst_startup"));
}

// Placeholders for the data: the value absent, this executable's path quoted,
// and the same path bare.
static const QString absent = QStringLiteral("<absent>");
static const QString ownQuoted = QStringLiteral("<quoted>");
static const QString ownBare = QStringLiteral("<bare>");

static QString resolve(const QString &text)
{
    if (text == ownQuoted)
        return QLatin1Char('"') + backslashedPath() + QLatin1Char('"');
    if (text == ownBare)
        return backslashedPath();
    return text;
}

void tst_StartupWin::runKeyRoundTrip_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("logged");

    QTest::newRow("on, absent: written") << absent << true << ownQuoted << true;
    QTest::newRow("on, own quoted: kept") << ownQuoted << true << ownQuoted << false;
    QTest::newRow("on, own bare: kept") << ownBare << true << ownBare << false;
    QTest::newRow("on, foreign: replaced") << foreignValue << true << ownQuoted << true;
    QTest::newRow("off, own quoted: removed") << ownQuoted << false << absent << false;
    QTest::newRow("off, own bare: removed") << ownBare << false << absent << false;
    QTest::newRow("off, absent: nothing") << absent << false << absent << true;
    QTest::newRow("off, foreign: left alone") << foreignValue << false << foreignValue << true;
}

void tst_StartupWin::runKeyRoundTrip()
{
    QFETCH(QString, before);
    QFETCH(bool, on);
    QFETCH(QString, after);
    QFETCH(bool, logged);

    if (before != absent)
        QVERIFY(addValue(resolve(before)));

    LogCapture log;
    setStartup(on);
    // No event loop turns here: the registry must already hold the result.
    bool ok = false;
    const QString value = queryValue(&ok);
    QVERIFY(ok);
    if (after == absent)
        QVERIFY2(value.isNull(), qPrintable(value));
    else
        QCOMPARE(value, resolve(after));
    QCOMPARE(log.count(QStringLiteral("\"success register\"")), logged ? 1 : 0);
    // What the tray menu reads at start-up to name its item.
    QCOMPARE(AutostartRegistration::instance()->isRegistered(), after == ownQuoted || after == ownBare);
}

// The menu's round trip: on writes the quoted path, off removes it again.
void tst_StartupWin::switchOnThenOff()
{
    setStartup(true);
    bool ok = false;
    QCOMPARE(queryValue(&ok), QLatin1Char('"') + backslashedPath() + QLatin1Char('"'));
    QVERIFY(ok);
    setStartup(false);
    QVERIFY(queryValue(&ok).isNull());
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(tst_StartupWin)
#include "tst_startup_win.moc"
