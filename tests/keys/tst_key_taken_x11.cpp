// The real program on a private X display with a tray host, while another X
// client already holds Ctrl+Alt+5: main key 5 shows its ticked boxes in the
// warning colour and the tray shows one message naming it; once the other
// client has let go, the mark goes and the hotkey launches the key's target,
// by itself or after the box is ticked again.
#include "ProgramCopy.h"
#include "WaitFor.h"
#include "ProgramFixture.h"
#include "XTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

QRect geometryOf(const QString &id)
{
    QMap<QString, int> g;
    for (const QString &line : run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id}).split('\n'))
        g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
    return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
}

QStringList visibleWindowsOf(qint64 pid)
{
    return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", ".*"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QImage photograph(const QRect &area)
{
    QProcess p;
    p.start(QStringLiteral("import"), {"-window", "root", "-crop",
                                       QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
                                       "+repage", "png:-"});
    p.waitForFinished(20000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// The warning colour of a taken hotkey's boxes.
bool isWarning(QRgb c)
{
    return qAbs(qRed(c) - 0xB7) <= 24 && qAbs(qGreen(c) - 0x1C) <= 24 && qAbs(qBlue(c) - 0x1C) <= 24;
}

// The pixels of the warning colour in a picture, and the box around them.
QRect warningArea(const QImage &image, int *count)
{
    QRect area;
    *count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isWarning(image.pixel(x, y))) {
                ++*count;
                area |= QRect(x, y, 1, 1);
            }
    return area;
}

// Where the second marked part of a row begins, left to right: the key's
// number comes first, then its "Alt" box. -1 when there is no second part.
int secondMarkedPart(const QImage &image, const QRect &marked)
{
    bool gap = false;
    for (int x = marked.left(); x <= marked.right(); ++x) {
        bool any = false;
        for (int y = marked.top(); y <= marked.bottom() && !any; ++y)
            any = isWarning(image.pixel(x, y));
        if (!any)
            gap = true;
        else if (gap)
            return x;
    }
    return -1;
}

// Another X client that holds one combination until it is closed.
bool holdFirst(QProcess &holder, const QStringList &args)
{
    holder.start(QStringLiteral(HOTKEY_HOLDER), args);
    if (!holder.waitForStarted(5000))
        return false;
    if (!waitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(100); }, 10000))
        return false;
    return holder.readLine().trimmed() == QByteArray("registered");
}

} // namespace

// Starts the program in its folder; the id of its window once shown, or
// empty when it never shows.
QString startShown(QProcess &app, const QString &exe, const QString &folder)
{
    app.setWorkingDirectory(folder);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(exe, QStringList());
    if (!app.waitForStarted(10000))
        return QString();
    QString window;
    waitFor([&] {
        window = run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                                 QString::number(app.processId()), "--name", "^Tallisk$"});
        return !window.isEmpty();
    }, 20000);
    return window;
}

class TestKeyTakenX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takenHotkeyIsShownAndComesBack()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString tool = dir.filePath(QStringLiteral("tool.sh"));
        {
            QFile f(tool);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho launched >> '" + QFile::encodeName(marker) + "'\n");
        }
        QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner);

        // A tray host, as a desktop has.
        QProcess tray;
        tray.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                              "200", "--height", "32", "--SetDockType", "true"});
        QVERIFY(tray.waitForStarted(5000));
        QVERIFY(waitFor([] { return selectionOwned("_NET_SYSTEM_TRAY_S0"); }, 10000));

        // The other program holds Ctrl+Alt+5 first.
        QProcess holder;
        holder.start(QStringLiteral(HOTKEY_HOLDER), {"sequence", "Ctrl+Alt+5"});
        QVERIFY(holder.waitForStarted(5000));
        QVERIFY(waitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(100); }, 10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("registered"));

        const QString exe = copyOfProgram(dir.path());
        QVERIFY(!exe.isEmpty());
        {
            QFile config(dir.filePath(QStringLiteral("config")));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write("<?xml version='1.0' encoding='UTF-8'?>\n<Application Version=\"1.0.0\">\n"
                         " <System startupFlag=\"1\"><Window x=\"100\" y=\"100\" width=\"640\" height=\"520\"/></System>\n"
                         " <KeypadMain><Num5 fullFilePath=\"" + tool.toHtmlEscaped().toUtf8()
                         + "\" shortcuts=\"Alt|Ctrl\" alias=\"\"/></KeypadMain>\n</Application>\n");
        }
        QProcess app;
        const QString window = startShown(app, exe, dir.path());
        QVERIFY(!window.isEmpty());
        const QRect frame = geometryOf(window);

        // The key's boxes in the warning colour.
        xdo({"mousemove", "0", "700"});
        int red = 0;
        QRect marked;
        QImage picture;
        QVERIFY(waitFor([&] {
            marked = warningArea(picture = photograph(frame), &red);
            return red > 20;
        }, 10000));
        // In the middle key of the upper grid.
        QVERIFY2(marked.center().x() > frame.width() / 5 && marked.center().x() < frame.width() * 3 / 5
                     && marked.center().y() > frame.height() / 8 && marked.center().y() < frame.height() / 2,
                 qPrintable(QStringLiteral("%1,%2").arg(marked.center().x()).arg(marked.center().y())));

        // One message in the tray: Qt draws it as a balloon, a window of the
        // program's own near the tray, that names the key and its hotkey.
        QString balloon;
        QVERIFY(waitFor([&] {
            for (const QString &id : visibleWindowsOf(app.processId())) {
                const QRect g = geometryOf(id);
                if (id != window && g.width() > 100 && g.height() > 30 && g.top() < 200)
                    balloon = id;
            }
            return !balloon.isEmpty();
        }, 10000));
        // What it says is not on the X server; the program writes each tray
        // message to its log as well.
        QByteArray output;
        QVERIFY(waitFor([&] {
            output += app.readAll();
            return output.contains("热键已被其他程序占用") && output.contains("主键盘 5：Ctrl+Alt+5");
        }));

        // The other program lets go; the user unticks and ticks Alt again.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        const int altLeft = secondMarkedPart(picture, marked);
        QVERIFY(altLeft > marked.left());
        const QPoint altBox = frame.topLeft() + QPoint(altLeft + 5, marked.center().y());
        xdo({"mousemove", QString::number(altBox.x()), QString::number(altBox.y())});
        xdo({"click", "1"});
        // Unticked: nothing to mark.
        QVERIFY(waitFor([&] {
            warningArea(photograph(frame), &red);
            return red == 0;
        }, 10000));
        xdo({"click", "1"});
        xdo({"mousemove", "0", "700"});
        // Ticked again, and registered this time: the hotkey launches, and no
        // box is marked.
        QVERIFY(waitFor([&] {
            xdo({"key", "ctrl+alt+5"});
            return waitFor([&] { return markerLines(marker) >= 1; }, 1000);
        }, 15000));
        warningArea(photograph(frame), &red);
        QCOMPARE(red, 0);

        app.kill();
        app.waitForFinished(5000);
        tray.kill();
        tray.waitForFinished(5000);
    }

    // Nobody ticks anything: the hotkey the other client let go is the key's
    // again within a few seconds, its mark goes, and the refusal was logged
    // once, not at every look.
    void takenHotkeyComesBackByItself_data()
    {
        QTest::addColumn<QByteArray>("grid");
        QTest::addColumn<QStringList>("holderArgs");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QByteArray>("refusal");
        QTest::newRow("main 5") << QByteArray("KeypadMain") << QStringList{"sequence", "Ctrl+Alt+5"}
                                << QStringLiteral("ctrl+alt+5")
                                << QByteArray("QxtGlobalShortcut failed to register: \"Ctrl+Alt+5\"");
        QTest::newRow("keypad 5") << QByteArray("KeypadNumber") << QStringList{"native", "Ctrl+Alt+5", "101"}
                                  << QStringLiteral("ctrl+alt+KP_5")
                                  << QByteArray("QxtGlobalShortcut failed to register 1");
    }

    void takenHotkeyComesBackByItself()
    {
        QFETCH(QByteArray, grid);
        QFETCH(QStringList, holderArgs);
        QFETCH(QString, press);
        QFETCH(QByteArray, refusal);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString tool = writeMarkerScript(dir.filePath(QStringLiteral("tool.sh")), marker, "launched");

        QProcess holder;
        QVERIFY(holdFirst(holder, holderArgs));

        const QString exe = dir.filePath(QStringLiteral("Pellora"));
        QVERIFY(QFile::copy(QStringLiteral(PELLORA_EXE), exe));
        {
            QFile config(dir.filePath(QStringLiteral("config")));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(configDocument({{QString::fromLatin1(grid) + QStringLiteral("/Num5"),
                                          {{"fullFilePath", tool}, {"shortcuts", "Alt|Ctrl"}}}},
                                        "100,100,640,520"));
        }
        QProcess app;
        const QString window = startShown(app, exe, dir.path());
        QVERIFY(!window.isEmpty());
        const QRect frame = geometryOf(window);
        xdo({"mousemove", "0", "700"});

        // Marked while the other client holds it, and the press is its.
        int red = 0;
        QVERIFY(waitFor([&] {
            warningArea(photograph(frame), &red);
            return red > 20;
        }, 10000));
        QVERIFY(waitFor([&] {
            if (holder.canReadLine())
                return true;
            xdo({"key", press});
            return holder.waitForReadyRead(500);
        }, 10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("activated"));
        QCOMPARE(markerLines(marker), 0);

        // Let go. No tick: the hotkey launches within a few seconds.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(waitFor([&] {
            xdo({"key", press});
            return waitFor([&] { return markerLines(marker) >= 1; }, 500);
        }, 20000));
        QVERIFY(waitFor([&] {
            warningArea(photograph(frame), &red);
            return red == 0;
        }, 10000));

        QByteArray output = app.readAll();
        QCOMPARE(output.count(refusal), 1);

        app.kill();
        app.waitForFinished(5000);
    }

    // A keypad key with no box ticked has its bare digit as hotkey: taken, it
    // has no ticked box to mark, so its number is marked. The window's own
    // hotkeys, taken, are named in the start-up message too.
    void takenBareDigitAndWindowHotkeysAreTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tool = dir.filePath(QStringLiteral("tool.sh"));
        {
            QFile f(tool);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
        }
        QProcess bareDigit, quit;
        QVERIFY(holdFirst(bareDigit, {"native", "", "101"})); // the keypad's 5
        QVERIFY(holdFirst(quit, {"sequence", "Ctrl+Alt+Q"}));

        const QString exe = copyOfProgram(dir.path());
        QVERIFY(!exe.isEmpty());
        {
            QFile config(dir.filePath(QStringLiteral("config")));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(configDocument({{"KeypadNumber/Num5", {{"fullFilePath", tool}}},
                                         {"KeypadNumber/Num4", {{"fullFilePath", tool}}}},
                                        "100,100,640,520"));
        }
        QProcess app;
        const QString window = startShown(app, exe, dir.path());
        QVERIFY(!window.isEmpty());
        const QRect frame = geometryOf(window);
        xdo({"mousemove", "0", "700"});

        // Marked in the middle key of the lower grid, and only there: keypad
        // key 4, bound the same way and free, is not.
        int red = 0;
        QRect marked;
        QVERIFY(waitFor([&] {
            marked = warningArea(photograph(frame), &red);
            return red > 3;
        }, 10000));
        QVERIFY2(marked.center().x() > frame.width() / 3 && marked.center().x() < frame.width() * 3 / 5
                     && marked.center().y() > frame.height() / 2 && marked.center().y() < frame.height() * 4 / 5,
                 qPrintable(QStringLiteral("%1,%2 in %3x%4")
                                .arg(marked.center().x())
                                .arg(marked.center().y())
                                .arg(frame.width())
                                .arg(frame.height())));

        QByteArray output;
        QVERIFY2(waitFor([&] {
            output += app.readAll();
            return output.contains("热键已被其他程序占用") && output.contains("小键盘 5：小键盘 5")
                && output.contains("退出：Ctrl+Alt+Q");
        }),
                 output.constData());
        QVERIFY(!output.contains("小键盘 4：") && !output.contains("显示/隐藏窗口："));

        app.kill();
        app.waitForFinished(5000);
        for (QProcess *holder : {&bareDigit, &quit}) {
            holder->closeWriteChannel();
            holder->waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestKeyTakenX11)
#include "tst_key_taken_x11.moc"
