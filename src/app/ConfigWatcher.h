#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ConfigStore;
class QFileSystemWatcher;
class QTimer;

// Notices changes made to the configuration file outside the program (an
// editor saving in place or by rename, a sync tool replacing it) and has the
// store read them. The file is watched again after a rename put another in
// its place, and its folder all along, so a file that goes and comes back is
// seen. The store tells its own saves apart (the file is as it wrote it), so
// they read nothing. A file that does not read changes nothing; the user is
// told once where the last version that read is kept.
class ConfigWatcher : public QObject
{
    Q_OBJECT

public:
    ConfigWatcher(ConfigStore &store, QObject *parent = nullptr);

Q_SIGNALS:
    // The store has looked at the file after a change on disk.
    void looked();

private:
    void changedOnDisk();
    void look();
    void watch();
    void tellUnreadable();

    ConfigStore &store;
    QFileSystemWatcher *watcher;
    QTimer *delay;
    QTimer *stillUnreadable;
    QByteArray unreadableSeen;
    QByteArray toldUnreadable;
};
