#pragma once

#include <QString>
#include <QtGlobal>

// What the file system says about a file without opening it: enough to tell
// whether it changed since the store last read or wrote it.
class FileStat
{
public:
    struct Identity
    {
        bool exists = false;
        // Not there (as opposed to a file that cannot be looked at: then
        // `error` says why).
        bool missing = false;
        QString error;
        qint64 size = -1;
        qint64 modified = 0; // in the platform's own unit
        qint64 changed = 0;  // status change (a write, a rename, a chmod), where the platform keeps it
        quint64 device = 0;
        quint64 inode = 0;
        // False when a change made now could keep every field above (the
        // clock has not moved past the file's time stamps yet): such a file
        // must be read to be sure.
        bool settled = false;
        // Milliseconds since the content was last written, by the wall
        // clock (0 when the stamp lies ahead of it): how long the file has
        // been still.
        qint64 quietMs = 0;

        bool sameFile(const Identity &other) const
        {
            return exists == other.exists && size == other.size && modified == other.modified
                && changed == other.changed && device == other.device && inode == other.inode;
        }
    };

    virtual ~FileStat() = default;
    virtual Identity identify(const QString &path) const = 0;

    static const FileStat &instance();
    // Tests install their own; nullptr restores the platform's.
    static void setInstance(const FileStat *stat);

private:
    static FileStat *createPlatform();
};
