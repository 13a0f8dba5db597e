#include "keys/TargetText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTargetText : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (const QString &name : {QStringLiteral("report.final.docx"), QStringLiteral("My File.txt"),
                                    QStringLiteral("周报 2026.xlsx"), QStringLiteral("100%.txt")}) {
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Music.old")));
    }

    void rules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("display");

        const QString d = dir.path();
        QTest::newRow("http") << "http://example.org/a" << "http://example.org/a" << true << "http://example.org/a";
        QTest::newRow("https") << "https://example.org" << "https://example.org" << true << "https://example.org";
        QTest::newRow("capital scheme") << "HTTPS://example.org" << "HTTPS://example.org" << false << "Unknown";
        QTest::newRow("ftp") << "ftp://example.org" << "ftp://example.org" << false << "Unknown";
        QTest::newRow("address not at start") << " http://x" << " http://x" << false << "Unknown";
        QTest::newRow("two dots") << path("report.final.docx") << path("report.final.docx") << true << "report";
        QTest::newRow("folder with dot") << path("Music.old") << path("Music.old") << true << "Music";
        QTest::newRow("blank in name") << path("My File.txt") << path("My File.txt") << true << "My File";
        QTest::newRow("chinese name") << path("周报 2026.xlsx") << path("周报 2026.xlsx") << true << "周报 2026";
        QTest::newRow("file url") << "file://" + path("report.final.docx") << path("report.final.docx") << true
                                  << "report";
        QTest::newRow("percent-encoded url")
            << QUrl::fromLocalFile(path("My File.txt")).toString(QUrl::FullyEncoded) << path("My File.txt") << true
            << "My File";
        QTest::newRow("encoded chinese url")
            << QUrl::fromLocalFile(path("周报 2026.xlsx")).toString(QUrl::FullyEncoded) << path("周报 2026.xlsx")
            << true << "周报 2026";
        QTest::newRow("literal percent") << QUrl::fromLocalFile(path("100%.txt")).toString() << path("100%.txt")
                                         << true << "100%";
        QTest::newRow("two files dropped")
            << "file://" + path("My File.txt") + "\nfile://" + path("report.final.docx")
            << QString(path("My File.txt") + "\n" + path("report.final.docx")).mid(1).replace("\n/", "\n")
            << false << "Unknown";
        QTest::newRow("network share") << "file://server/share/x.txt" << "//server/share/x.txt" << false << "Unknown";
        QTest::newRow("missing file") << d + "/nothing.txt" << d + "/nothing.txt" << false << "Unknown";
        QTest::newRow("empty") << "" << "" << false << "Unknown";
        QTest::newRow("plain words") << "hello" << "hello" << false << "Unknown";
    }

    void rules()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(bool, valid);
        QFETCH(QString, display);

        const QString target = normalizeTarget(text);
        QCOMPARE(target, normalized);
        QCOMPARE(isValidTarget(target), valid);
        QCOMPARE(targetDisplayName(target), display);
    }
};

QTEST_GUILESS_MAIN(TestTargetText)
#include "tst_targettext.moc"
