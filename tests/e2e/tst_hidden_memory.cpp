#include "WaitFor.h"
#include "PelloraProgram.h"
#include "ProgramFixture.h"
#include "XTools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A field of /proc/PID/status in kB; -1 when the process is gone.
long statusField(qint64 pid, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The mappings of /proc/PID/smaps whose line ("start-end perms offset dev
// inode path") the filter takes: each one's size and resident pages in kB.
QVector<QPair<long, long>> mappings(qint64 pid, const std::function<bool(const QByteArray &)> &taken)
{
    QVector<QPair<long, long>> found;
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return found;
    bool in = false;
    long size = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0).contains('-') && fields.size() >= 5) {
            in = taken(line.simplified());
        } else if (in && fields.value(0) == "Size:") {
            size = fields.value(1).toLong();
        } else if (in && fields.value(0) == "Rss:") {
            found.append({size, fields.value(1).toLong()});
        }
    }
    return found;
}

} // namespace

// The program put away with its hotkey lets go of what it can have back for
// free, and comes back from that whole: it paints, and its keys launch.
class TestHiddenMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Measuring the captions reads glyphs all over the CJK face's file, and
    // the background is decoded once; the window drawn holds only the pages
    // of the glyphs it draws, and none of the decoder.
    void shownWindowHoldsLittleOfWhatItsStartUpRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Pellora app(dir.path());
        app.writeConfig(configDocument({{"KeypadMain/Num5", {{"fullFilePath", dir.path()}, {"shortcuts", "Alt|Ctrl"}}}},
                                       QStringLiteral("300,200,720,610")));
        QVERIFY(app.start());
        const QString window = app.window();
        QVERIFY(waitFor([&] { return coloursShown(window) >= 16; }, 20000));
        QVERIFY(waitFor([&] { return app.log().contains(QStringLiteral("key icons shown: 1")); }, 20000));
        const qint64 pid = app.process.processId();
        // The largest font file mapped is the captions' CJK face: megabytes.
        QPair<long, long> face{0, 0};
        for (const auto &font : mappings(pid, [](const QByteArray &line) {
                 const QByteArray path = line.split(' ').value(5).toLower();
                 return path.endsWith(".ttf") || path.endsWith(".ttc") || path.endsWith(".otf");
             }))
            face = qMax(face, font);
        QVERIFY2(face.first > 1024, qPrintable(QString::number(face.first)));
        // Measuring it reads more than half of its pages; the glyphs drawn
        // since hold a fifth of them.
        QVERIFY2(face.second * 3 < face.first,
                 qPrintable(QString("%1 kB of the face's %2 kB resident").arg(face.second).arg(face.first)));
        // The JPEG decoder did its one picture, the background, while the
        // window was built: none of its code is held.
        const auto decoder = mappings(pid, [](const QByteArray &line) {
            return line.split(' ').value(1) == "r-xp" && line.split(' ').value(5).contains("/libjpeg.so");
        });
        QVERIFY(!decoder.isEmpty());
        for (const auto &code : decoder)
            QVERIFY2(code.second == 0, qPrintable(QString("%1 kB of the JPEG decoder's code resident").arg(code.second)));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    void hidingReleasesFilePagesAndShowingWorksAsBefore()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.path() + "/marker";
        const QString tool = writeMarkerScript(dir.path() + "/tool.sh", marker);
        Pellora app(dir.path());
        app.writeConfig(configDocument({{"KeypadMain/Num5", {{"fullFilePath", tool}, {"shortcuts", "Alt|Ctrl"}}}},
                                       QStringLiteral("300,200,720,610")));
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();
        const QString window = app.window();
        // The window as it looks once drawn: its picture and captions.
        int drawn = 0;
        QVERIFY(waitFor([&] { return (drawn = coloursShown(window)) >= 16; }, 20000));

        const long before = statusField(pid, "RssFile");
        QVERIFY2(before > 4096, qPrintable(QString::number(before)));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        // The libraries', fonts' and pictures' pages are let go of: far fewer
        // stay than the shown window held, whatever the machine's libraries.
        long hidden = before;
        QVERIFY2(waitFor([&] { return (hidden = statusField(pid, "RssFile")) < before / 2; }, 20000),
                 qPrintable(QString("RssFile %1 kB shown, %2 kB hidden").arg(before).arg(hidden)));

        // They come back on their next touch: the window paints as before,
        // and a hotkey and a click launch.
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(true));
        QVERIFY2(waitFor([&] { return coloursShown(window) >= drawn / 2; }, 20000),
                 qPrintable(QString("%1 colours shown, %2 before").arg(coloursShown(window)).arg(drawn)));
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(marker), 1, 10000);
        const QPoint key = app.keyCentre(false, 1, 1);
        xdo({"mousemove", "--sync", QString::number(key.x()), QString::number(key.y()), "click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(marker), 2, 10000);

        // Hidden once more, and shown: the second round is no different.
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(true));
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(marker), 3, 10000);
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        QVERIFY2(!app.log().contains(QStringLiteral("[ERROR]")), qPrintable(app.log().right(3000)));
    }
};

QTEST_GUILESS_MAIN(TestHiddenMemory)
#include "tst_hidden_memory.moc"
