/*
 * Swaps in its own Qt message handler when made and puts the former one back when destroyed; in
 * between, messages go to a list and are not passed on. Qt takes a plain function as handler, so
 * the list and the former handler are static and shared: keep one instance alive at a time.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every message that reaches Qt's message logger while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }

    QStringList all() const { return lines(); }
    // Messages (the quoted part of a log line, or the whole warning) in order.
    QStringList messages() const
    {
        QStringList out;
        for (const QString &line : lines()) {
            const int start = line.indexOf(QLatin1String("\n\t\""));
            // The marker is three characters long and chopped(1) drops the closing quote: a line
            // ending in the marker and then ab" gives ab.
            out << (start >= 0 ? line.mid(start + 3).chopped(1) : line);
        }
        return out;
    }
    bool contains(const QString &text) const
    {
        for (const QString &line : lines())
            if (line.contains(text))
                return true;
        return false;
    }
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    void clear() { lines().clear(); }

private:
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) { lines() << msg; }
};
