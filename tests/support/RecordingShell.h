#pragma once

#include "system/PlatformShell.h"

#include <QFileInfo>
#include <QStringList>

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

    void openUrl(const QString &address) override { calls.append({"openUrl", address, {}, {}}); }
    void openDocument(const QString &path) override { calls.append({"openDocument", path, {}, {}}); }
    void runOrOpen(const QString &path, const QStringList &arguments, const StartOptions &options) override
    {
        calls.append({"runOrOpen", path, arguments, options});
    }
    bool startDetached(const QString &program, const QStringList &arguments, const StartOptions &options) override
    {
        calls.append({"startDetached", program, arguments, options});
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
};
