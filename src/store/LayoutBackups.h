#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// Earlier versions of the configuration file, kept in the per-user data
// folder before a change alters a key: the newest `kept` of them, each once,
// named by the time it was taken.
class LayoutBackups
{
public:
    static const int kept = 20;

    struct Entry
    {
        QString path;
        QDateTime time;
        int boundKeys = 0;
    };

    // The folder: "backups" in the per-user data folder.
    static QString folder();
    // Keeps these bytes as the newest version, unless a kept version holds
    // the same; the oldest go beyond `kept`. The path of the version that
    // holds them; empty when it could not be written.
    static QString keep(const QByteArray &bytes);
    // The versions, newest first.
    static QVector<Entry> list();
};
