#pragma once

#include "system/PlatformShell.h"

#include <QFileInfo>
#include <QStringList>

#include <functional>

// Stands in for the desktop: records which operation a target reached, with
// which exact program and arguments.
class RecordingShell : public PlatformShell
{
public:
    struct Call {
        QString operation;
        QString program;
        QStringList arguments;
        StartOptions options;
    };

    RecordingShell() { PlatformShell::setInstance(this); }
    ~RecordingShell() override { PlatformShell::setInstance(nullptr); }
    RecordingShell(const RecordingShell &) = delete;
    RecordingShell &operator=(const RecordingShell &) = delete;

    void openUrl(const QString &address) override { record({"openUrl", address, {}, {}}); }
    void openDocument(const QString &path) override { record({"openDocument", path, {}, {}}); }
    void runOrOpen(const QString &path, const QStringList &arguments, const StartOptions &options) override
    {
        record({"runOrOpen", path, arguments, options});
    }
    bool startDetached(const QString &program, const QStringList &arguments, const StartOptions &options) override
    {
        record({"startDetached", program, arguments, options});
        return true;
    }
    bool canRunAsAdministrator() const override { return elevates; }
    bool hasConsoleWindows() const override { return consoles; }
    bool elevates = false;
    bool consoles = false;
    void showFolder(const QString &path) override { calls.append({"showFolder", path, {}, {}}); }
    void showItemInFolder(const QString &path) override { calls.append({"showItemInFolder", path, {}, {}}); }
    void editFile(const QString &path) override { calls.append({"editFile", path, {}, {}}); }
    // Real links: the tests build them in the file system.
    QString resolveLink(const QString &path) override
    {
        calls.append({"resolveLink", path, {}, {}});
        return QFileInfo(path).symLinkTarget();
    }

    // {operation, program or path, arguments...} of every call, in order.
    QList<QStringList> operations() const
    {
        QList<QStringList> out;
        for (const Call &c : calls)
            out << (QStringList{c.operation, c.program} + c.arguments);
        return out;
    }

    // "operation program arg1 arg2..." of every call, in order.
    QStringList summary() const
    {
        QStringList out;
        for (const Call &c : calls)
            out << (QStringList{c.operation, c.program} + c.arguments).join(QLatin1Char(' '));
        return out;
    }

    QList<Call> calls;
    // Called as a target is handed over to open or start, before it is recorded.
    std::function<void()> onHandOver;

private:
    void record(const Call &call)
    {
        if (onHandOver)
            onHandOver();
        calls.append(call);
    }
};
