#pragma once

#include "system/PlatformShell.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

// Stands in for the desktop while it lives: records every operation the
// launcher reaches as {operation, program or path, arguments...}.
class LaunchRecorder : public PlatformShell
{
public:
    LaunchRecorder() { PlatformShell::setInstance(this); }
    ~LaunchRecorder() override { PlatformShell::setInstance(nullptr); }
    LaunchRecorder(const LaunchRecorder &) = delete;
    LaunchRecorder &operator=(const LaunchRecorder &) = delete;

    void openUrl(const QString &address) override { calls << QStringList{"openUrl", address}; }
    void openDocument(const QString &path) override { calls << QStringList{"openDocument", path}; }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        calls << (QStringList{"startDetached", program} + arguments);
        return true;
    }
    void showFolder(const QString &path) override { calls << QStringList{"showFolder", path}; }
    void showItemInFolder(const QString &path) override { calls << QStringList{"showItemInFolder", path}; }
    void editFile(const QString &path) override { calls << QStringList{"editFile", path}; }
    // Real links: the tests build them in the file system.
    QString resolveLink(const QString &path) override
    {
        calls << QStringList{"resolveLink", path};
        return QFileInfo(path).symLinkTarget();
    }

    QList<QStringList> calls;
};
