/*
 * Turns free text into a target and checks the result against a real folder. Each row of
 * rules_data() passes through normalizeTarget(), and that result, not the raw text, goes on to
 * isValidTarget() and targetDisplayName(). The paths that must be valid exist because
 * initTestCase() creates them in a temporary folder, which also becomes the working directory so
 * that relative names resolve. labels() writes a file of its own for each row into the same
 * folder; the other slots call the functions directly.
 */
#include "keys/TargetText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTargetText : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The name is appended unchanged, so a trailing blank or a percent sign reaches the expected
    // values as it is.
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void initTestCase()
    {
        // An invalid temporary folder has an empty path, and path() would then point into the root
        // folder. A failure here keeps Qt Test from running the other slots.
        QVERIFY(dir.isValid());
        for (const QString &name : {QStringLiteral("report.final.docx"), QStringLiteral("My File.txt"),
                                    QStringLiteral("周报 2026.xlsx"), QStringLiteral("100%.txt"),
                                    QStringLiteral("blank at the end ")}) {
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A real folder with a dot in its name: its label loses ".old" just as a file's would.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Music.old")));
        // Relative names are read from here.
        QVERIFY(QDir::setCurrent(dir.path()));
    }

    void rules_data()
    {
        // "valid" and "display" are what is expected for the normalized text, not for the raw one.
        // Rows that are not valid expect the label "Unknown".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("display");

        const QString d = dir.path();
        // An address is named by its host; the tip shows all of it.
        QTest::newRow("http") << "http://example.org/a" << "http://example.org/a" << true << "example.org";
        QTest::newRow("https") << "https://example.org" << "https://example.org" << true << "example.org";
        QTest::newRow("www") << "https://www.debian.org/intro/about" << "https://www.debian.org/intro/about" << true
                             << "debian.org";
        QTest::newRow("port and query") << "http://localhost:8080/?q=a b" << "http://localhost:8080/?q=a b" << true
                                        << "localhost";
        QTest::newRow("www alone is a host") << "http://www/" << "http://www/" << true << "www";
        // With no host to show, the label falls back to the whole address.
        QTest::newRow("no host") << "http://" << "http://" << true << "http://";
        // The scheme is matched with its case, so capitals make the address no target.
        QTest::newRow("capital scheme") << "HTTPS://example.org" << "HTTPS://example.org" << false << "Unknown";
        QTest::newRow("ftp") << "ftp://example.org" << "ftp://example.org" << false << "Unknown";
        // What programs copy around a path or an address: line breaks,
        // blanks and one pair of quotes go.
        QTest::newRow("blank before an address") << " http://x" << "http://x" << true << "x";
        QTest::newRow("address not at start") << "see http://x" << "see http://x" << false << "Unknown";
        QTest::newRow("address with a line break") << "https://example.org/a\n" << "https://example.org/a" << true
                                                  << "example.org";
        QTest::newRow("path with a line break") << path("My File.txt") + "\n" << path("My File.txt") << true
                                              << "My File";
        QTest::newRow("path with CR LF and blanks") << "  " + path("My File.txt") + " \r\n" << path("My File.txt")
                                                  << true << "My File";
        // The line break stands outside the closing quote, so it has to go first; otherwise the
        // text would not end in a quote and the pair would stay.
        QTest::newRow("path in double quotes") << "\"" + path("My File.txt") + "\"\n" << path("My File.txt") << true
                                             << "My File";
        QTest::newRow("path in single quotes") << "'" + path("周报 2026.xlsx") + "'" << path("周报 2026.xlsx") << true
                                             << "周报 2026";
        // Two steps in order: the quotes go, then the URL is decoded, which turns %20 back into
        // the blank of "My File.txt".
        QTest::newRow("file url in quotes")
            << "\"" + QUrl::fromLocalFile(path("My File.txt")).toString(QUrl::FullyEncoded) + "\"" << path("My File.txt")
            << true << "My File";
        // One pair is left over, so the text starts with a quote instead of a slash and is no
        // absolute path.
        QTest::newRow("only one pair of quotes goes") << "\"\"" + path("My File.txt") + "\"\""
                                                    << "\"" + path("My File.txt") + "\"" << false << "Unknown";
        QTest::newRow("quotes that do not match stay") << "\"" + path("My File.txt") + "'"
                                                     << "\"" + path("My File.txt") + "'" << false << "Unknown";
        // Blanks at the end are trimmed in the rows above, but this file's name really ends in
        // one. Trimming it regardless would give a path where no file exists.
        QTest::newRow("a name that ends in a blank keeps it") << path("blank at the end ") << path("blank at the end ")
                                                            << true << "blank at the end ";
        QTest::newRow("a quoted word") << "'hello'" << "hello" << false << "Unknown";
        QTest::newRow("blanks only") << " \n\t" << "" << false << "Unknown";
        // Both parts after the first dot go here, while labels_data() has names such as
        // archive.tar.gz that keep theirs.
        QTest::newRow("two dots") << path("report.final.docx") << path("report.final.docx") << true << "report";
        QTest::newRow("folder with dot") << path("Music.old") << path("Music.old") << true << "Music";
        QTest::newRow("blank in name") << path("My File.txt") << path("My File.txt") << true << "My File";
        QTest::newRow("chinese name") << path("周报 2026.xlsx") << path("周报 2026.xlsx") << true << "周报 2026";
        // The path brings its own leading slash, which makes three slashes and an empty host. In
        // the network share row below, "server" is the host and the result is no target.
        QTest::newRow("file url") << "file://" + path("report.final.docx") << path("report.final.docx") << true
                                  << "report";
        QTest::newRow("percent-encoded url")
            << QUrl::fromLocalFile(path("My File.txt")).toString(QUrl::FullyEncoded) << path("My File.txt") << true
            << "My File";
        QTest::newRow("encoded chinese url")
            << QUrl::fromLocalFile(path("周报 2026.xlsx")).toString(QUrl::FullyEncoded) << path("周报 2026.xlsx")
            << true << "周报 2026";
        // The URL spells the percent sign as %25; decoding must give back 100%.txt.
        QTest::newRow("literal percent") << QUrl::fromLocalFile(path("100%.txt")).toString() << path("100%.txt")
                                         << true << "100%";
        // The expected text is both paths without their leading slash: "/t/a" and "/t/b" on two
        // lines become "t/a" and "t/b". What is left is not absolute, so two files at once are no
        // target.
        QTest::newRow("two files dropped")
            << "file://" + path("My File.txt") + "\nfile://" + path("report.final.docx")
            << QString(path("My File.txt") + "\n" + path("report.final.docx")).mid(1).replace("\n/", "\n")
            << false << "Unknown";
        QTest::newRow("network share") << "file://server/share/x.txt" << "//server/share/x.txt" << false << "Unknown";
        QTest::newRow("missing file") << d + "/nothing.txt" << d + "/nothing.txt" << false << "Unknown";
        QTest::newRow("empty") << "" << "" << false << "Unknown";
        QTest::newRow("plain words") << "hello" << "hello" << false << "Unknown";
        // A relative name is bound as the absolute path it names now.
        QTest::newRow("relative name of a file") << "My File.txt" << path("My File.txt") << true << "My File";
        QTest::newRow("relative name with ./ and ..")
            << "./Music.old/../report.final.docx" << path("report.final.docx") << true << "report";
        // initTestCase() creates no file of this name, so the text is not bound to a path and
        // stays as typed.
        QTest::newRow("relative name that looks like an option") << "--help.py" << "--help.py" << false << "Unknown";
    }

    // Only an absolute path names a target: a relative one would mean another
    // file wherever the program is started from.
    void relativePathIsNoTarget()
    {
        // Shows that the name does resolve from the working directory, so the refusals below are
        // due to the path being relative and not to a missing file.
        QVERIFY(QFile::exists(QStringLiteral("My File.txt")));
        QVERIFY(!isValidTarget(QStringLiteral("My File.txt")));
        QVERIFY(!isValidTarget(QStringLiteral("Music.old")));
        QVERIFY(isValidTarget(path("My File.txt")));
    }

    // A label never hides what its target is.
    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executeBit");
        QTest::addColumn<QString>("label");

        // Two rows share these bytes and differ in file name and execute bit; the bit decides
        // whether the Name may serve as label.
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Invoice Viewer\nExec=true\n";
        QTest::newRow("desktop entry that runs: its Name") << "viewer.desktop" << entry << true << "Invoice Viewer";
        QTest::newRow("desktop entry that opens as text: its file name")
            << "invoice.pdf.desktop" << entry << false << "invoice.pdf.desktop";
        // Without a Name the label is the file name less ".desktop".
        QTest::newRow("desktop entry without a Name")
            << "nameless.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=true\n") << true
            << "nameless";
        // U+202E makes the text after it read backwards, so "fdp.sh" would show as "hs.pdf". With
        // the control removed the real ending is visible.
        QTest::newRow("desktop entry Name with a right-to-left override")
            << "override.desktop"
            << QString("[Desktop Entry]\nType=Application\nName=Invoice\u202Efdp.sh\nExec=true\n").toUtf8() << true
            << "Invoicefdp.sh";
        // "pdf" is itself a file extension, so cutting ".sh" would leave a label that looks like a
        // document. "draft" in a row below is none, and that name is cut at its first dot.
        QTest::newRow("second extension before the last") << "invoice.pdf.sh" << QByteArray("x") << false
                                                             << "invoice.pdf.sh";
        QTest::newRow("compressed archive") << "archive.tar.gz" << QByteArray("x") << false << "archive.tar.gz";
        QTest::newRow("a word between the dots is no extension") << "report.draft.docx" << QByteArray("x") << false
                                                                  << "report";
        QTest::newRow("right-to-left override in a file name")
            << QString("invoice\u202Efdp.sh") << QByteArray("#!/bin/sh\n") << true << "invoicefdp";
        // Eleven controls, one between each two neighbouring letters; U+202E is covered by the row
        // above.
        QTest::newRow("isolates and marks in a file name")
            << QString("a\u2066b\u2067c\u2068d\u2069e\u200Ef\u200Fg\u061Ch\u202Ai\u202Bj\u202Ck\u202Dl.txt")
            << QByteArray("x") << false << "abcdefghijkl";
    }

    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executeBit);
        QFETCH(QString, label);
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Set explicitly on each row, because the mode of a newly created file depends on the
        // umask.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (executeBit ? QFile::ExeOwner : QFile::Permissions())));
        QCOMPARE(targetDisplayName(path(name)), label);
    }

    void webAddressLabelHasNoBidiControls()
    {
        // The label is the whole address without the control, not the bare host that a plain
        // address gets.
        QCOMPARE(targetDisplayName(QString("https://exa\u202Emple.com/exe.pdf")), QString("https://example.com/exe.pdf"));
    }

    // Letters of right-to-left scripts and joiners stay; only the controls go.
    void withoutBidiControlsKeepsText()
    {
        // Letters that run right to left by themselves, followed below by U+200D, the zero-width
        // joiner, which shapes text and must survive.
        const QString arabic = QString::fromUtf8("\u0645\u0644\u0641");
        QCOMPARE(withoutBidiControls(arabic + QChar(0x200D) + "x"), arabic + QChar(0x200D) + "x");
        QCOMPARE(withoutBidiControls(QString()), QString());
    }

    void rules()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QFETCH(bool, valid);
        QFETCH(QString, display);

        // Normalized once; both later checks take this result, as a relative name would fail them
        // in its raw form.
        const QString target = normalizeTarget(text);
        QCOMPARE(target, normalized);
        QCOMPARE(isValidTarget(target), valid);
        QCOMPARE(targetDisplayName(target), display);
    }
};

QTEST_GUILESS_MAIN(TestTargetText)
#include "tst_targettext.moc"
