#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"
#include "StoreFiles.h"

#include <QDomDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace StoreFiles;

namespace {

// The binding of main key 5 as the file holds it; "<not XML>" when it does not parse.
QString storedValue(const QString &path)
{
    QDomDocument document;
    if (!document.setContent(readFile(path)))
        return QStringLiteral("<not XML>");
    return document.documentElement()
        .firstChildElement(QStringLiteral("KeypadMain"))
        .firstChildElement(QStringLiteral("Num5"))
        .attribute(QStringLiteral("fullFilePath"), QStringLiteral("<absent>"));
}

} // namespace

class TestStoreKill : public QObject
{
    Q_OBJECT

private slots:
    void killDuringSaves();
};

void TestStoreKill::killDuringSaves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config"));
    setConfigFilePathOverride(path);
    writeDefaultConfig();
    setConfigFilePathOverride(QString());
    QtXMLHelper(path, keyElementPath(false, 5)).setNodeAttribute(QStringLiteral("fullFilePath"), QStringLiteral("0"));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u", seed);
    QRandomGenerator random(seed);
    qint64 current = 0;
    for (int round = 0; round < 200; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(STORE_SAVE_LOOP), {path, QString::number(current + 1)});
        QVERIFY(child.waitForStarted());
        // Mostly kill while it is saving; now and then while it starts up.
        if (round % 5 != 0)
            QVERIFY2(child.waitForReadyRead(10000), "the saving program printed nothing");
        QThread::usleep(random.bounded(20000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        qint64 lastPrinted = current;
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        // The last piece is whatever followed the last line feed.
        for (int i = 0; i + 1 < lines.size(); ++i)
            lastPrinted = lines.at(i).toLongLong();

        const QString stored = storedValue(path);
        bool isNumber = false;
        const qint64 value = stored.toLongLong(&isNumber);
        QVERIFY2(isNumber && (value == lastPrinted || value == lastPrinted + 1),
                 qPrintable(QStringLiteral("round %1: file holds %2, last printed %3")
                                .arg(round)
                                .arg(stored)
                                .arg(lastPrinted)));
        current = value;
    }
    // Four rounds in five waited for a save at least.
    QVERIFY(current >= 160);
    // No save ever left a file that the store had to put aside.
    QVERIFY(brokenFiles(dir.path()).isEmpty());
    QCOMPARE(outline(readFile(path)).size(), defaultOutline().size());
}

QTEST_GUILESS_MAIN(TestStoreKill)
#include "tst_StoreKill.moc"
