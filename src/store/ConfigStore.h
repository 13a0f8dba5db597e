#pragma once

#include "store/FileStat.h"

#include <QByteArray>
#include <QDomDocument>
#include <QRect>
#include <QString>

// The one owner of a configuration file's document. It parses the file once
// and answers from memory for as long as the file stays as it last saw it
// (size, time stamps, inode); a file changed on disk, by hand or by another
// program, is read again at the next access. Every change is written at once
// through the atomic save. QtXMLHelper works on the document held here; the
// typed reads and writes below are how the program reaches its settings.
class ConfigStore
{
public:
    // The store of a file, made on first use; one per file for the life of
    // the process.
    static ConfigStore &forFile(const QString &path);
    // The store of the configuration file (configFilePath()).
    static ConfigStore &configuration();

    QString filePath() const;

    // The one way to the document, for start-up and every access alike:
    // - the file as last seen: the document in memory, nothing is read;
    // - a file that cannot be opened or read (no descriptor left, access
    //   refused, an I/O error, not a regular file): it stays exactly as it
    //   is, the access fails with an ERROR naming the cause, and nothing is
    //   written until a later access reads it;
    // - no file, or an empty one: a new document (for the configuration file,
    //   the default document, written at once);
    // - bytes that do not decode or parse (for the configuration file also a
    //   foreign root element): damage; the file is kept aside and a new
    //   document begins. One that cannot be moved aside is left alone, as an
    //   unreadable one is;
    // - the configuration file gets the layout elements it lacks, written at once.
    // rootName names the root of a new document for a file other than the
    // configuration file. False when no document is available.
    bool loadOrRecover(const QString &rootName = QString());

    // The document as the last loadOrRecover left it; changes made through
    // it are the store's (call markChanged, then save). Null when none.
    QDomDocument document() const;
    // A document begun by the caller when there was none.
    void adopt(const QDomDocument &document);
    void markChanged();
    // Writes the document when it differs from the file. On failure the file
    // keeps its content and the document goes back to it. False on failure
    // and when the last load forbade writing.
    bool save();

    // Replaces the file with the default document (the reset).
    void writeDefault();

    // --- The settings, typed ------------------------------------------------

    // A key's stored texts (empty when absent).
    struct KeyBinding
    {
        QString target;    // "fullFilePath"
        QString alias;     // "alias"
        QString shortcuts; // "shortcuts": "Alt", "Ctrl" joined by "|"
    };
    KeyBinding keyBinding(bool isKeypad, int number);
    void setKeyTarget(bool isKeypad, int number, const QString &target);
    void setKeyAlias(bool isKeypad, int number, const QString &alias);
    void setKeyShortcuts(bool isKeypad, int number, const QString &shortcuts);
    // Empties the target and the alias.
    void clearKey(bool isKeypad, int number);

    // The stored window geometry; a value that is absent or no number is 0.
    QRect windowGeometry();
    void setWindowGeometry(const QRect &geometry);

    void setKeypadHidden(bool hidden);
    void setStartupFlag(bool on);
    QString helpPage();

    // The script interpreters as stored: paths and the ","-separated extra
    // arguments.
    struct Interpreters
    {
        QString pythonPath;
        QString pythonArgs;
        QString cmdPath;
        QString cmdArgs;
    };
    Interpreters interpreters();
    void setPythonPath(const QString &path);
    void setPythonInterpreter(const QString &path, const QString &args);
    void setCommandInterpreter(const QString &path, const QString &args);

private:
    explicit ConfigStore(const QString &path);

    bool isConfiguration() const;
    bool loadLocked(const QString &rootName);
    bool startNew(const QString &rootName);
    bool readFailed(const QString &reason);
    bool damaged(const QString &reason, const QString &rootName);
    bool saveLocked();
    bool carryOver(const QByteArray &bytes, QDomDocument *written);
    void rollBack();

    QString path;
    QDomDocument doc;
    // What the file held when it was last read or written, and its identity
    // then; inSync while the document is that content plus this access's
    // changes.
    QByteArray baseline;
    FileStat::Identity known;
    bool inSync = false;
    bool loadedAsConfiguration = false;
    bool changed = false;
    // The last load failed on a file that is there: nothing is written over it.
    bool writeForbidden = false;
};
