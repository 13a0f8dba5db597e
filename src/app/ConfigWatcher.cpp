#include "app/ConfigWatcher.h"

#include "store/ConfigFile.h"
#include "store/ConfigStore.h"
#include "store/LayoutBackups.h"
#include "system/Log.h"
#include "system/UserNotice.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {
// An editor's save is several steps (a temporary file, a rename, a removal):
// the look waits for the last of them, well within the second the user waits.
constexpr int kSettleMs = 150;
// How long a file that does not read stays so before the user hears of it.
constexpr int kStillMs = 600;
} // namespace

ConfigWatcher::ConfigWatcher(ConfigStore &store, QObject *parent)
    : QObject(parent), store(store), watcher(new QFileSystemWatcher(this)), delay(new QTimer(this)),
      stillUnreadable(new QTimer(this))
{
    stillUnreadable->setSingleShot(true);
    stillUnreadable->setInterval(kStillMs);
    connect(stillUnreadable, &QTimer::timeout, this, &ConfigWatcher::tellUnreadable);
    delay->setSingleShot(true);
    delay->setInterval(kSettleMs);
    connect(delay, &QTimer::timeout, this, &ConfigWatcher::look);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &ConfigWatcher::changedOnDisk);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &ConfigWatcher::changedOnDisk);
    watch();
}

void ConfigWatcher::tellUnreadable()
{
    const QString path = store.filePath();
    QByteArray bytes;
    QString error;
    ConfigFile::read(path, &bytes, &error);
    if (!store.waitingForFile() || bytes != unreadableSeen || bytes == toldUnreadable)
        return;
    toldUnreadable = bytes;
    const QString kept = LayoutBackups::keep(store.fileBytes());
    LOG_WARNING("the configuration file changed outside the program and does not read; the keys stay as they were: %s",
                qUtf8Printable(path));
    UserNotice::post(tr("配置文件"),
                     tr("配置文件在程序外被修改，但无法读取：%1\n按键保持原样。上次能读取的版本保存在：%2")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)));
}

void ConfigWatcher::watch()
{
    const QString path = store.filePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        watcher->addPath(folder);
    // A rename over the file leaves the watch on the file that went.
    if (QFileInfo::exists(path)) {
        watcher->removePath(path);
        watcher->addPath(path);
    }
}

void ConfigWatcher::changedOnDisk()
{
    watch();
    // Not pushed back by events that keep coming: seen within the second.
    if (!delay->isActive())
        delay->start();
}

void ConfigWatcher::look()
{
    watch();
    const QString path = store.filePath();
    // Gone, perhaps for a moment (a sync tool's remove and create): the
    // folder says when it is back, and the next change writes it anyway.
    if (!QFileInfo::exists(path))
        return;
    store.loadOrRecover();
    if (store.waitingForFile()) {
        // An editor may be half-way through writing it (truncated, then
        // written): told only when it stays so.
        QByteArray bytes;
        QString error;
        ConfigFile::read(path, &bytes, &error);
        if (bytes != toldUnreadable) {
            unreadableSeen = bytes;
            stillUnreadable->start();
        }
    } else {
        toldUnreadable.clear();
        stillUnreadable->stop();
    }
    emit looked();
}
