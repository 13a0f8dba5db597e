// Real drags from another program onto a key, under a private X server: one
// file, or text that names a target, binds the key; several files, and text
// that names nothing, are refused as they enter (the source sees the
// refusal) and change nothing.

#include "store/ConfigDocument.h"
#include "WindowParts.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

// Runs xdotool while this process goes on handling its events: the key
// lives here, and answers the drag while the pointer moves.
void xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(tool.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&tool] { return tool.state() == QProcess::NotRunning; }, 10000));
}

bool windowVisible(const QString &title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"});
    search.waitForFinished(10000);
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

class KeyDropTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;

    QString file(const QString &name)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    static QString stored(const QString &attribute)
    {
        return QtXMLHelper(configFilePath(), keyElementPath(false, 5)).nodeAttribute(attribute);
    }

private Q_SLOTS:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        setConfigFilePathOverride(dir->filePath("config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
    }

    void cleanup()
    {
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    void dragFromAnotherProgram_data()
    {
        QTest::addColumn<QStringList>("dragged"); // files, as a file manager drags them
        QTest::addColumn<QString>("text");        // else text alone, as an editor drags it; @FILE@ is dropped.txt
        QTest::addColumn<QString>("binds");       // what the key is bound to afterwards; empty: refused
        QTest::newRow("one file binds") << QStringList{"dropped.txt"} << QString() << "@FILE@";
        QTest::newRow("two files are refused") << QStringList{"dropped.txt", "other.txt"} << QString() << QString();
        QTest::newRow("one file again") << QStringList{"again.txt"} << QString() << "@DIR@/again.txt";
        QTest::newRow("three files are refused") << QStringList{"dropped.txt", "other.txt", "third.txt"} << QString()
                                                 << QString();
        // Text that names no target would have emptied the key.
        QTest::newRow("a word is refused") << QStringList() << "hello" << QString();
        QTest::newRow("a line from an editor is refused") << QStringList() << "    return normalizeTarget(text);\n"
                                                          << QString();
        QTest::newRow("a missing file's path is refused") << QStringList() << "@DIR@/gone.txt" << QString();
        QTest::newRow("a path as text binds") << QStringList() << "@FILE@\n" << "@FILE@";
        QTest::newRow("an address as text binds") << QStringList() << "https://example.org/page"
                                                  << "https://example.org/page";
    }

    void dragFromAnotherProgram()
    {
        QFETCH(QStringList, dragged);
        QFETCH(QString, text);
        QFETCH(QString, binds);
        const QString bound = file("bound.txt");
        const auto expand = [&](QString s) {
            return s.replace("@FILE@", dir->filePath("dropped.txt")).replace("@DIR@", dir->path());
        };
        file("dropped.txt");
        const bool refused = binds.isEmpty();
        binds = expand(binds);
        QStringList arguments{"--text", expand(text)};
        if (!dragged.isEmpty()) {
            arguments.clear();
            for (const QString &name : dragged)
                arguments << file(name);
        }
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("fullFilePath", bound);
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("alias", "kept");

        PushButton key(false, 5);
        key.setGeometry(400, 300, 200, 150);
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        QCOMPARE(key.target(), bound);

        QProcess source;
        source.start(QStringLiteral(DRAG_SOURCE_EXE), arguments);
        QVERIFY(source.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(windowVisible("drag-source"), 10000);

        // What the source printed: one "status" line per answer of the drop
        // target, then what the target did with the drop.
        QString output;
        auto lines = [&] {
            output += QString::fromLatin1(source.readAllStandardOutput());
            return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        auto answers = [&] { return lines().filter(QRegularExpression("^status ")).size(); };

        // Press in the source, move across to the key in steps (the
        // toolkit's drag follows the pointer), release over the key once the
        // key has answered the pointer there.
        const QPoint to = key.mapToGlobal(key.rect().center());
        const QPoint from(80, 80);
        xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + (to - from) * i / 10;
            xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        }
        const int arrived = answers();
        for (int i = 1; i <= 2; ++i) {
            xdotool({"mousemove", "--sync", QString::number(to.x() + i), QString::number(to.y())});
            QTRY_VERIFY_WITH_TIMEOUT(answers() >= arrived + i, 20000);
        }
        xdotool({"mouseup", "1"});

        static const QRegularExpression result("^(copy|move|link|ignore)$");
        QString answer;
        QTRY_VERIFY_WITH_TIMEOUT(!(answer = lines().filter(result).value(0)).isEmpty(), 20000);
        // The source ends its drag when it has sent the drop, and hands the
        // data over afterwards: it stays until the key has taken it.
        if (!refused)
            QTRY_COMPARE_WITH_TIMEOUT(key.target(), binds, 20000);
        source.kill();
        source.waitForFinished(10000);
        if (refused) {
            QCOMPARE(stored("fullFilePath"), bound);
            QCOMPARE(stored("alias"), QString("kept"));
            QCOMPARE(key.target(), bound);
            QCOMPARE(WindowParts::nameLabel(&key)->text(), QString("kept"));
            QCOMPARE(answer.trimmed(), QString("ignore"));
        } else {
            QVERIFY2(answer.trimmed() != QLatin1String("ignore"), qPrintable(answer));
            QCOMPARE(stored("fullFilePath"), binds);
        }
    }

    // A name typed with a right-to-left override shows without it.
    void renamedLabelHasNoBidiControls()
    {
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("fullFilePath", file("x.txt"));
        PushButton key(false, 5);
        key.show();
        QVERIFY(QTest::qWaitForWindowExposed(&key));
        key.renameSolt();
        auto *editor = key.findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        for (const QChar c : QString("invoice\u202Efdp.exe"))
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(WindowParts::nameLabel(&key)->text(), QString("invoicefdp.exe"));
    }
};

QTEST_MAIN(KeyDropTest)
#include "tst_key_drop.moc"
