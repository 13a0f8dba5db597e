#pragma once

#include "ProgramCopy.h"
#include "XTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>

// The real program as the tests that drive it from outside run it: a copy of
// the built executable (PELLORA_EXE, set by the test's target) in a folder of
// its own, started on the test's display, and its windows as xdotool sees them.

// The visible windows of a process.
inline QStringList windowsOf(qint64 pid)
{
    return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", ".*"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QRect geometryOf(const QString &id)
{
    QMap<QString, int> g;
    for (const QString &line : run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id}).split('\n'))
        g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
    return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
}

// Waits for a window of the process that was not there before (a menu it
// opened) and returns where it is on the screen.
inline QRect waitForNewWindow(qint64 pid, const QStringList &before)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        for (const QString &id : windowsOf(pid))
            if (!before.contains(id))
                return geometryOf(id);
        QTest::qWait(50);
    }
    return QRect();
}

// One copy of the program in a folder of its own, so its `config` lives there.
class Pellora
{
public:
    explicit Pellora(const QString &folder) : folder(folder)
    {
        QDir().mkpath(folder);
        exe = copyOfProgram(folder);
    }
    ~Pellora()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString config() const { return folder + QStringLiteral("/config"); }
    void writeConfig(const QByteArray &bytes) const
    {
        QFile f(config());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    // Starts the program without waiting for its window.
    bool launch()
    {
        process.setProgram(runAs.isEmpty() ? exe : runAs.first());
        if (!runAs.isEmpty())
            process.setArguments(runAs.mid(1) << exe);
        process.setWorkingDirectory(folder);
        process.start();
        return process.waitForStarted(10000);
    }
    bool start()
    {
        if (!launch())
            return false;
        if (waitVisible(true))
            return true;
        qWarning("Pellora did not show its window (state %d, exit %d):\n%s", int(process.state()),
                 process.exitCode(), qPrintable(log().right(3000)));
        qWarning("%s", qPrintable(run(QStringLiteral("xdotool"), {"search", "--name", ".*"})));
        return false;
    }
    bool waitVisible(bool visible, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (windowVisible() == visible)
                return true;
            QTest::qWait(100);
        }
        qWarning("Pellora's window did not become %s; its log ends:\n%s", visible ? "visible" : "hidden",
                 qPrintable(log().right(2000)));
        return false;
    }
    bool windowVisible() const
    {
        const QString ids = run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                                            QString::number(process.processId()), "--name", "^Tallisk$"});
        return !ids.isEmpty();
    }
    QString window() const
    {
        return run(QStringLiteral("xdotool"), {"search", "--all", "--pid", QString::number(process.processId()),
                                               "--name", "^Tallisk$"})
            .section(QLatin1Char('\n'), 0, 0);
    }
    // The centre of a key, from the window's geometry: the grids share the
    // window's height and leave room for the captions at their right.
    QPoint keyCentre(bool keypad, int row, int column) const
    {
        const QString geometry = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window()});
        QMap<QString, int> g;
        for (const QString &line : geometry.split('\n'))
            g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        const int tableLeft = g["X"] + 13, tableWidth = g["WIDTH"] - 24 - 36;
        const int panelHeight = (g["HEIGHT"] - 23) / 2;
        const int top = g["Y"] + 11 + (keypad ? panelHeight + 1 : 0);
        return QPoint(tableLeft + tableWidth * (2 * column + 1) / 6, top + panelHeight * (2 * row + 1) / 6 + 8);
    }
    // Starts the same executable once more, as a user would (the same user
    // and environment as the first start), and waits for that start to end:
    // its exit status; -1 when it did not end normally. `output`, when
    // given, receives what that start wrote.
    int startAnotherCopy(QString *output = nullptr) const
    {
        QProcess another;
        another.setProcessEnvironment(process.processEnvironment());
        another.setProcessChannelMode(QProcess::MergedChannels);
        another.start(runAs.isEmpty() ? exe : runAs.first(), runAs.isEmpty() ? QStringList() : runAs.mid(1) << exe);
        const bool ended = another.waitForFinished(60000);
        if (output)
            *output = QString::fromLocal8Bit(another.readAll());
        if (!ended || another.exitStatus() != QProcess::NormalExit)
            return -1;
        return another.exitCode();
    }
    int waitExit(int ms = 15000)
    {
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    QString log()
    {
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        return errors;
    }

    QString folder;
    QString exe;
    // A command that starts the program as another user, if any.
    QStringList runAs;
    QProcess process;
    QString errors;
};
