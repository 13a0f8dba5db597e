#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

// One running Pellora per configuration. A lock file beside the configuration
// decides which start runs; the running copy listens on a local socket named
// after the configuration, and a later start asks it there to show its
// window, then ends without touching the file. The configuration is named by
// the file it is kept in (effectiveConfigFilePath()), so a copy started before
// the document was carried over to the per-user folder and one started after
// find each other. A lock whose owner is gone, is this very process (its id
// reused), or does not answer on the socket, is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &configPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one running copy (the lock was free,
    // stale, or cannot be made at all); it then listens for later starts.
    // False when another running copy holds the lock and answers. Needs no
    // application object where the platform's sockets are the system's own
    // (Linux).
    bool acquire();

    // With the application object built: the event loop answers the later
    // starts from now on (those that came meanwhile wait for it).
    void answerLaterStarts();

    // From a later start: asks the running copy to bring its window to the
    // front and waits until it has answered; false when it did not answer in
    // time.
    bool askRunningCopyToShow(int timeoutMs = 30000);

    // The socket's name: the same for every start on this configuration.
    QString serverName() const;

Q_SIGNALS:
    // A later start asked for the window.
    void showRequested();

private:
    bool holderIsGone(QLockFile &lock, const QString &path) const;
    bool runningCopyAnswers(int timeoutMs) const;
    void listen();
    void answer();

    // A request is a few bytes: a peer that sends more without ending its
    // line, or nothing for this long, is dropped rather than buffered or kept.
    static constexpr qint64 maxRequestBytes = 64;
    static constexpr int idlePeerMs = 10000;

    QString configPath;
    // The platform's listening end.
    struct Listener;
    std::unique_ptr<Listener> listener;
};
