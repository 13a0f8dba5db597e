#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

// What /proc tells of a process: the descriptors it holds open and the
// processes it started; and this process's own limit of descriptors.

// Lowers the soft limit of open descriptors of this process, and so of the
// programs it starts. An error text, empty when the limit is set.
inline QString limitDescriptors(rlim_t soft)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return QStringLiteral("getrlimit failed");
    if (limit.rlim_max < soft)
        return QStringLiteral("the hard limit of descriptors is below %1").arg(soft);
    limit.rlim_cur = soft;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? QString() : QStringLiteral("setrlimit failed");
}

inline int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The processes whose parent is pid, zombies included: "PID STATE" each.
inline QStringList childProcesses(qint64 pid)
{
    const QByteArray parent = QByteArray::number(pid);
    QStringList out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!entry.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (name) state ppid ...
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == parent)
            out << entry + QLatin1Char(' ') + QString::fromLatin1(fields.at(0));
    }
    return out;
}
