#pragma once

#include "store/FileStat.h"
#include "store/Interpreters.h"
#include "store/KeyOptions.h"

#include <QByteArray>
#include <QDomDocument>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The one owner of a configuration file's document. It parses the file once
// and answers from memory for as long as the file stays as it last saw it
// (size, time stamps, inode); a file changed on disk, by hand or by another
// program, is read again at the next access. Every change is written at once
// through the atomic save, and never over a change on disk that it has not
// read. QtXMLHelper works on the document held here; the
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
    //   foreign root element): damage; the file is kept aside, the user is
    //   told where, and a new document begins. One that cannot be moved aside
    //   is left alone, as an unreadable one is;
    // - the configuration file gets the layout elements it lacks, written at once.
    // Once the configuration has been read or written, the document held
    // stands in for the file: a file that goes is written again from it, and
    // one that does not read (an editor half-way through its save, a damaged
    // copy) is left as it is while the document held serves the accesses and
    // keeps their changes. It is read again when it changes (and, while
    // changes wait, once it may be complete); a file that still does not
    // read at a later access, unchanged and unwritten for stillForMs, is
    // kept aside, the user is told where, and the document held, with those
    // changes, takes its place.
    // rootName names the root of a new document for a file other than the
    // configuration file. False when no document is available.
    bool loadOrRecover(const QString &rootName = QString());

    // The document as the last loadOrRecover left it; changes made through
    // it are the store's (record them, then save). Null when none.
    QDomDocument document() const;
    // A document begun by the caller when there was none.
    void adopt(const QDomDocument &document);
    // A change made on the document: an attribute set to a text, or an
    // element appended, on the element that the leaf-first path selects.
    // Kept until it is written, so that it can be made again on the file's
    // content when the file changed meanwhile.
    void recordAttribute(const QStringList &nodePath, int index, const QString &name, const QString &text);
    void recordRemoval(const QStringList &nodePath, int index, const QString &name);
    void recordAppend(const QStringList &nodePath, int index, const QString &name);

    // An element's attributes, in the order they are written.
    using Attributes = QVector<QPair<QString, QString>>;
    // Gives each element that a leaf-first path selects exactly these
    // attributes (whole elements: attributes the program does not know go
    // and come with them) and writes the document. An element the document
    // lacks is left out. False when nothing could be written.
    bool replaceAttributes(const QVector<QPair<QStringList, Attributes>> &elements);

    // What the file held when it was last read or written.
    QByteArray fileBytes() const;
    // True while the file does not read and the document held waits for it.
    bool waitingForFile() const;
    // Called after the document took the file's content (fromDisk) or was
    // written; runs with the store locked, so it must not come back into it
    // at once.
    void setChangeListener(const std::function<void(bool fromDisk)> &listener);
    // Writes the document when it differs from the file. A file changed on
    // disk since it was last read is read first and the changes are made
    // again on it. On failure the file keeps its content and the document
    // goes back to it. False on failure, when the last load forbade writing,
    // and while the changes wait for a file that does not read.
    bool save();

    // How long a file that does not read must stay unchanged before it is
    // taken for damage rather than a save in progress.
    static const int stillForMs = 2000;

    // Replaces the file with the default document (the reset).
    void writeDefault();

    // --- The settings, typed ------------------------------------------------

    // A key's stored texts (empty when absent).
    struct KeyBinding
    {
        KeyBinding() = default;
        // A bare target: no alias, no modifiers, no options.
        explicit KeyBinding(const QString &target) : target(target) {}

        QString target;    // "fullFilePath"
        QString alias;     // "alias"
        QString shortcuts; // "shortcuts": "Alt", "Ctrl" joined by "|"
        KeyOptions options; // absent attributes: none set
    };
    KeyBinding keyBinding(bool isKeypad, int number);
    void setKeyTarget(bool isKeypad, int number, const QString &target);
    void setKeyAlias(bool isKeypad, int number, const QString &alias);
    void setKeyShortcuts(bool isKeypad, int number, const QString &shortcuts);
    // Sets the options that are set and removes the attributes of the rest.
    void setKeyOptions(bool isKeypad, int number, const KeyOptions &options);
    // Empties the target and the alias and removes the options.
    void clearKey(bool isKeypad, int number);

    // The stored window geometry; a value that is absent or no number is 0.
    QRect windowGeometry();
    void setWindowGeometry(const QRect &geometry);

    void setKeypadHidden(bool hidden);
    void setStartupFlag(bool on);
    QString helpPage();

    // The script interpreters as stored: paths and the ","-separated extra
    // arguments.
    Interpreters interpreters();
    void setPythonPath(const QString &path);
    void setPythonInterpreter(const QString &path, const QString &args);
    void setCommandInterpreter(const QString &path, const QString &args);

private:
    explicit ConfigStore(const QString &path);

    struct Change
    {
        QStringList nodePath;
        int index;
        bool append;
        bool remove;
        QString name;
        QString text;
        // All the element's attributes at once, when set.
        bool replace = false;
        Attributes attributes;
    };
    static void setAttributes(QDomElement element, const Attributes &attributes);
    void tellListener(bool fromDisk);

    bool isConfiguration() const;
    bool loadLocked(const QString &rootName, bool mayKeepAside);
    bool startNew(const QString &rootName);
    bool readFailed(const QString &reason);
    bool damaged(const QString &reason, const QString &rootName);
    QStringList takeRead(const QDomDocument &parsed, const QByteArray &bytes, const FileStat::Identity &seen);
    bool unreadableWhileHeld(const QByteArray &bytes, const FileStat::Identity &seen, const QString &reason,
                             bool mayKeepAside);
    // Writes the document held as it is, changes and all; on failure it
    // stays held for the next access.
    bool writeHeld();
    bool readChangeBeforeSave();
    bool parseConfiguration(const QByteArray &bytes, QDomDocument *parsed, QString *reason) const;
    void replayChanges();
    void forgetChanges();
    bool saveLocked();
    bool carryOver(const QByteArray &bytes, QDomDocument *written);
    void tellNothingSaved(const QString &reason);
    void rollBack();
    void retryLater();
    void retry();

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

    // The changes not yet written; wholeDocument when the document itself is
    // new (the default, an adopted one) and is written as it is.
    QVector<Change> changes;
    bool wholeDocument = false;
    // The configuration has been read or written in this run: the document
    // stands in for a file that goes or does not read.
    bool held = false;
    // The file did not read while a document was held: nothing is written
    // until it reads again or is kept aside. Its bytes at the last look.
    bool waiting = false;
    bool seenUnreadable = false;
    QByteArray unreadable;
    bool retryPending = false;
    std::function<void(bool)> listener;
};
