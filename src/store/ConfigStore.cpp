/*
 * Keeps one XML document per file path in memory and keeps it in step with the disk, where other
 * programs may edit the same file. A load reuses the document while the file is unchanged and
 * otherwise reads it again and replays the changes not yet written. Edits are recorded beside the
 * document, and a save first looks for a newer file, so both sides' edits can survive. An
 * unreadable file is waited for or moved aside, depending on whether a document is held. The
 * settings methods at the end work through QtXMLHelper on the store's path.
 */
#include "store/ConfigStore.h"

#include "store/ConfigDocument.h"
#include "store/ConfigFile.h"
#include "store/ConfigSchema.h"
#include "store/QtXMLHelper.h"
#include "store/QtXMLHelper_p.h"
#include "system/Log.h"
#include "system/UserNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Makes every load and save exclusive across threads and stores.
QMutex &fileLock()
{
    // A plain QMutex is not recursive. Code that already holds it calls loadLocked() and
    // saveLocked(); calling loadOrRecover() or save() there would block the thread on itself.
    static QMutex lock;
    return lock;
}

// The vector owns the stores and the hash only points at them. Nothing is removed from the vector,
// so a reference from forFile() stays good when carryOver() changes a store's key.
struct Registry
{
    // carryOver() takes this lock while the file lock is held. Taking the file lock while holding
    // this one would reverse that order and could deadlock.
    QMutex lock;
    QHash<QString, ConfigStore *> byPath;
    std::vector<std::unique_ptr<ConfigStore>> stores;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

ConfigStore::ConfigStore(const QString &path)
    : path(path)
{
}

// Paths are compared as plain strings, so two spellings of one file give two stores with separate
// documents.
ConfigStore &ConfigStore::forFile(const QString &path)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    // operator[] inserts a null pointer for a new path, and the reference lets the assignment
    // below fill that same entry without a second lookup.
    ConfigStore *&store = r.byPath[path];
    if (!store) {
        r.stores.emplace_back(new ConfigStore(path));
        store = r.stores.back().get();
    }
    return *store;
}

ConfigStore &ConfigStore::configuration()
{
    return forFile(configFilePath());
}

QString ConfigStore::filePath() const
{
    return path;
}

bool ConfigStore::isConfiguration() const
{
    return path == configFilePath();
}

// rootName matters only when a file other than the configuration has to be begun. False means that
// the access has no usable file behind it: it could not be read, moved aside or created.
bool ConfigStore::loadOrRecover(const QString &rootName)
{
    QMutexLocker locker(&fileLock());
    return loadLocked(rootName, true);
}

// The caller holds fileLock(). True means that doc can serve the access, which includes a held
// document whose file does not parse at the moment. With mayKeepAside false, a damaged file is
// left in place while a document is held.
bool ConfigStore::loadLocked(const QString &rootName, bool mayKeepAside)
{
    // The ban covers one access: each load lifts it, and readFailed() or damaged() sets it again
    // if the trouble remains.
    writeForbidden = false;
    const bool configuration = isConfiguration();
    // The path has become, or ceased to be, the configuration's. Clearing held makes the code
    // below drop the document and its changes, which belonged to the other role.
    if (loadedAsConfiguration != configuration) {
        held = false;
        waiting = false;
        seenUnreadable = false;
    }
    // Taken before the content is read. If the file changes in between, the stored identity is the
    // older one, and the next access sees a difference and reads again.
    const FileStat::Identity now = FileStat::instance().identify(path);
    if (!waiting && inSync && !doc.isNull() && loadedAsConfiguration == configuration && now.exists
        && now.sameFile(known)) {
        if (known.settled)
            return true;
        // Stamped within the clock tick of the last look: a change since then
        // may have kept the stamps, so the content decides.
        QByteArray bytes;
        QString error;
        // Equal bytes only refresh the identity, so pending changes and the tree stay as they are.
        // A difference or a failed read falls through to the full load.
        if (ConfigFile::read(path, &bytes, &error) && bytes == baseline) {
            known = now;
            return true;
        }
    }

    // The document held, with its unwritten changes, stays until the file
    // gives a better one.
    if (!held) {
        doc = QDomDocument();
        baseline.clear();
        forgetChanges();
        changed = false;
    }
    known = now;
    // Stays false on every path that does not end with document and file matched up, so a failed
    // load cannot satisfy the shortcut above next time.
    inSync = false;
    loadedAsConfiguration = configuration;

    if (!now.exists) {
        // The file could not be examined, which is not the same as being absent. Going on to
        // startNew() could replace settings that are still there.
        if (!now.missing)
            return readFailed(now.error);
        if (held) {
            LOG_WARNING("the configuration file is gone; the document held is written again: %s", qUtf8Printable(path));
            waiting = false;
            seenUnreadable = false;
            // The result does not matter here: after a failure writeHeld() keeps the document
            // marked as changed, and it still serves this access.
            writeHeld();
            return true;
        }
        if (configuration) {
            LOG_INFO("no configuration file, writing the default document: %s", qUtf8Printable(path));
        } else {
            // Not there yet: it is made next, nothing went wrong.
            LOG_INFO("failed to read xml file: %s", qUtf8Printable(path));
        }
        return startNew(rootName);
    }

    QByteArray bytes;
    QString error;
    if (!ConfigFile::read(path, &bytes, &error))
        return readFailed(error);
    // An empty file with a document held goes on instead: parseConfiguration() refuses it, and
    // unreadableWhileHeld() waits, since an editor may just have truncated it.
    if (bytes.isEmpty() && !held) {
        // Nothing in it to keep.
        LOG_INFO("empty configuration file, writing a new document: %s", qUtf8Printable(path));
        return startNew(rootName);
    }
    QDomDocument parsed;
    if (!parseConfiguration(bytes, &parsed, &error)) {
        if (held)
            return unreadableWhileHeld(bytes, now, error, mayKeepAside);
        return damaged(error, rootName);
    }

    const QStringList added = takeRead(parsed, bytes, now);
    // True after a layout repair or replayed changes. A failed save does not fail the load,
    // because the file was read.
    if (changed && saveLocked() && !added.isEmpty())
        LOG_INFO("configuration repaired, added: %s", qUtf8Printable(added.join(QLatin1String(", "))));
    return true;
}

// Fills parsed on success and reason on failure. The root's name is checked only for the
// configuration, as any other file may have a root of its own.
bool ConfigStore::parseConfiguration(const QByteArray &bytes, QDomDocument *parsed, QString *reason) const
{
    if (bytes.isEmpty()) {
        *reason = QStringLiteral("the file is empty");
        return false;
    }
    QString readAs;
    if (!ConfigFile::parse(bytes, parsed, reason, &readAs))
        return false;
    if (loadedAsConfiguration && parsed->documentElement().tagName() != ConfigSchema::rootName()) {
        *reason = QStringLiteral("its root element is %1").arg(parsed->documentElement().tagName());
        *parsed = QDomDocument();
        return false;
    }
    // Written back as UTF-8 at the next change.
    if (!readAs.startsWith(QLatin1String("UTF"), Qt::CaseInsensitive))
        LOG_INFO("configuration file read as %s: %s", qUtf8Printable(readAs), qUtf8Printable(path));
    return true;
}

// Makes the content just read the new state. The steps run in order: take the document, add
// missing layout, then replay pending changes, so that a change to an element the file lacks finds
// it restored.
QStringList ConfigStore::takeRead(const QDomDocument &parsed, const QByteArray &bytes,
                                  const FileStat::Identity &seen)
{
    doc = parsed;
    // The bytes as read, not as repaired. saveLocked() compares against them, so an added element
    // counts as a difference and gets written.
    baseline = bytes;
    known = seen;
    inSync = true;
    waiting = false;
    seenUnreadable = false;
    unreadable.clear();
    // Only the configuration's document outlives a later failed read; other files are read anew
    // whenever they change.
    held = loadedAsConfiguration;
    changed = false;
    QStringList added;
    if (loadedAsConfiguration) {
        added = ConfigSchema::addMissingLayout(doc);
        changed = !added.isEmpty();
    }
    if (wholeDocument) {
        // Not written yet; what the file holds now wins.
        forgetChanges();
    }
    if (!changes.isEmpty()) {
        LOG_INFO("%d change(s) not yet written are made again on the file as it is now: %s", changes.size(),
                 qUtf8Printable(path));
        // If another program changed the window's width while a key's alias was waiting here, the
        // result has the new width and the new alias.
        replayChanges();
        changed = true;
    }
    tellListener(true);
    return added;
}

// Acts on a damaged file only at a second look. The first stores the bytes and waits; a later one
// must find the same bytes and a quiet time of at least stillForMs. Different bytes start the wait
// over. It returns true throughout, since the held document can serve the access.
bool ConfigStore::unreadableWhileHeld(const QByteArray &bytes, const FileStat::Identity &seen,
                                      const QString &reason, bool mayKeepAside)
{
    const bool unchanged = seenUnreadable && bytes == unreadable;
    const bool still = unchanged && seen.quietMs >= stillForMs;
    // A still file with mayKeepAside false just goes on waiting without a new timer; the next
    // access through loadOrRecover() or replaceAttributes() settles it.
    if (!still || !mayKeepAside) {
        if (!unchanged)
            LOG_WARNING("the configuration file does not read (%s); nothing is written until it reads again or "
                        "stays so: %s",
                        qUtf8Printable(reason), qUtf8Printable(path));
        waiting = true;
        seenUnreadable = true;
        unreadable = bytes;
        // An editor may still be writing it: looked at again when it may be done.
        if (!still)
            retryLater();
        return true;
    }

    // Unchanged since the last look and not written for a while: no save in
    // progress, the file is damaged.
    if (bytes.isEmpty()) {
        // Nothing in it to keep.
        LOG_WARNING("the configuration file stays empty; the document held is written to it: %s", qUtf8Printable(path));
        if (writeHeld()) {
            waiting = false;
            seenUnreadable = false;
        }
        return true;
    }
    LOG_ERROR("failed set doc content");
    LOG_ERROR("the configuration file cannot be used: %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
    QString error;
    const QString kept = ConfigFile::keepAside(path, &error);
    if (kept.isEmpty()) {
        LOG_ERROR("failed to keep the damaged configuration file aside, leaving it untouched: %s: %s",
                  qUtf8Printable(path), qUtf8Printable(error));
        return true;
    }
    LOG_ERROR("damaged configuration file kept as: %s", qUtf8Printable(kept));
    const QString keptPath = path;
    // The path is free now that the damaged file has been moved, so the held document can take its
    // place.
    if (!writeHeld()) {
        // Nothing took its place (a full disk): the damaged file goes back,
        // and the document waits with it for the next access.
        if (QFile::rename(kept, keptPath))
            LOG_ERROR("the damaged configuration file is put back: %s", qUtf8Printable(keptPath));
        return true;
    }
    waiting = false;
    seenUnreadable = false;
    unreadable.clear();
    UserNotice::post(
        QCoreApplication::translate("ConfigStore", "配置文件"),
        QCoreApplication::translate("ConfigStore", "配置文件无法读取，已移到：%1\n设置按程序中的内容重新保存。")
            .arg(QDir::toNativeSeparators(kept)));
    return true;
}

// Writes the held document over whatever the path holds. waiting is cleared because saveLocked()
// would stop on it, and wholeDocument skips the reread before the save. loadLocked() has already
// cleared inSync, so even a document equal to baseline is written.
bool ConfigStore::writeHeld()
{
    // Shares the tree with doc. On failure rollBack() may point doc at another document but does
    // not edit this one, so the copy can be put back.
    const QDomDocument document = doc;
    const bool wasWaiting = waiting;
    waiting = false;
    wholeDocument = true;
    changed = true;
    if (saveLocked())
        return true;
    // Kept for the next access to try again.
    doc = document;
    waiting = wasWaiting;
    held = true;
    wholeDocument = true;
    changed = true;
    return false;
}

// Leaves the file and any held document alone. The ban makes saveLocked() refuse until a later
// load gets through.
bool ConfigStore::readFailed(const QString &reason)
{
    LOG_ERROR("failed to read xml file: %s", qUtf8Printable(path));
    LOG_ERROR("the file cannot be read and is left as it is, nothing is written: %s", qUtf8Printable(reason));
    writeForbidden = true;
    return false;
}

// Reached only with no document held, so nothing in memory could replace the file's content. It is
// moved aside before a new document is begun.
bool ConfigStore::damaged(const QString &reason, const QString &rootName)
{
    LOG_ERROR("failed set doc content");
    LOG_ERROR("the configuration file cannot be used: %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
    QString error;
    const QString kept = ConfigFile::keepAside(path, &error);
    if (kept.isEmpty()) {
        LOG_ERROR("failed to keep the damaged configuration file aside, leaving it untouched: %s: %s",
                  qUtf8Printable(path), qUtf8Printable(error));
        // Without the ban, a save in this access could overwrite the only copy of the damaged
        // content.
        writeForbidden = true;
        return false;
    }
    LOG_ERROR("damaged configuration file kept as: %s", qUtf8Printable(kept));
    if (loadedAsConfiguration)
        UserNotice::post(
            QCoreApplication::translate("ConfigStore", "配置文件"),
            QCoreApplication::translate("ConfigStore", "配置文件无法读取，已移到：%1\n现在使用默认设置。")
                .arg(QDir::toNativeSeparators(kept)));
    return startNew(rootName);
}

// The callers come here only with nothing held, so doc is a fresh null document and baseline is
// empty.
bool ConfigStore::startNew(const QString &rootName)
{
    forgetChanges();
    wholeDocument = true;
    if (loadedAsConfiguration) {
        doc = ConfigSchema::defaultDocument();
        changed = true;
        // If this fails, rollBack() finds no baseline to restore and leaves the default document
        // in doc, but clears held, so the next access looks at the file again.
        saveLocked();
        // Unsaved, it still serves this access.
        return true;
    }
    // Any other file begins as it always has: an empty file at once, and a
    // declaration and a root named after the access's element, written when
    // the access ends.
    LOG_INFO("failed to loading...");
    const QString dirPath = QFileInfo(path).absolutePath();
    LOG_INFO("%s", qUtf8Printable(dirPath));
    if (!path.isEmpty() && !QDir(dirPath).exists()) {
        QDir().mkpath(dirPath);
        LOG_INFO("new parent directory");
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(path));
        return false;
    }
    file.close();
    doc.appendChild(
        doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    if (!rootName.isEmpty())
        doc.appendChild(doc.createElement(rootName));
    // The file is empty and so is baseline, so the two agree. The declaration and root then show
    // up as a difference when saved.
    known = FileStat::instance().identify(path);
    inSync = true;
    changed = true;
    return true;
}

// QDomDocument copies share their nodes: an edit through the returned one reaches doc. It is saved
// only if changed is set, and survives a reread only if it was recorded.
QDomDocument ConfigStore::document() const
{
    return doc;
}

// Replaces the document as a whole. Recorded changes are dropped, as they described edits to the
// old tree, and the save writes without reading the file first.
void ConfigStore::adopt(const QDomDocument &document)
{
    doc = document;
    forgetChanges();
    wholeDocument = true;
    changed = true;
}

// The three record methods only note an edit and leave the tree alone; the caller makes the same
// edit in doc. The notes are what replayChanges() applies if the file turns out newer.
void ConfigStore::recordAttribute(const QStringList &nodePath, int index, const QString &name, const QString &text)
{
    changes.append(Change{nodePath, index, false, false, name, text, false, {}});
    changed = true;
}

void ConfigStore::recordRemoval(const QStringList &nodePath, int index, const QString &name)
{
    changes.append(Change{nodePath, index, false, true, name, QString(), false, {}});
    changed = true;
}

// Must be recorded before any change to the new element: the replay runs in order and skips a
// change whose element it cannot find.
void ConfigStore::recordAppend(const QStringList &nodePath, int index, const QString &name)
{
    changes.append(Change{nodePath, index, true, false, name, QString(), false, {}});
    changed = true;
}

// Loads, edits and saves under one lock, so no other load or save comes in between. Elements that
// are not found are skipped and do not make the result false.
bool ConfigStore::replaceAttributes(const QVector<QPair<QStringList, Attributes>> &elements)
{
    QMutexLocker locker(&fileLock());
    if (!loadLocked(QString(), true))
        return false;
    for (const auto &element : elements) {
        QDomElement found =
            QtXMLHelperPrivate::select(doc, element.first, -1, QtXMLHelperPrivate::defaultMaxDepth);
        if (found.isNull())
            continue;
        setAttributes(found, element.second);
        // Recorded with the same path and index as the lookup above, so that a replay selects in
        // the same way.
        changes.append(Change{element.first, -1, false, false, QString(), QString(), true, element.second});
        changed = true;
    }
    return saveLocked();
}

// The element is passed by value but refers to the same node, so the caller's tree changes.
void ConfigStore::setAttributes(QDomElement element, const Attributes &attributes)
{
    // This map is live. Removing during the walk would shift the indexes: with two attributes,
    // removing item 0 moves the second into its place and the loop would pass it by. Hence the
    // names are gathered first.
    const QDomNamedNodeMap present = element.attributes();
    QStringList names;
    for (int i = 0; i < present.count(); ++i)
        names << present.item(i).nodeName();
    for (const QString &name : qAsConst(names))
        element.removeAttribute(name);
    for (const auto &attribute : attributes)
        element.setAttribute(attribute.first, attribute.second);
}

// The content last read or written, without changes still pending in doc.
QByteArray ConfigStore::fileBytes() const
{
    return baseline;
}

bool ConfigStore::waitingForFile() const
{
    return waiting;
}

void ConfigStore::setChangeListener(const std::function<void(bool)> &changeListener)
{
    listener = changeListener;
}

// Runs inside a load or save with the file lock held, so a listener that calls save() or
// loadOrRecover() on the same thread would deadlock. True means the content came from disk, false
// that this store wrote it.
void ConfigStore::tellListener(bool fromDisk)
{
    if (listener)
        listener(fromDisk);
}

// Applies the changes in the order they were made, so the last value set for an attribute wins. A
// change whose element is gone from the file is passed over.
void ConfigStore::replayChanges()
{
    for (const Change &change : qAsConst(changes)) {
        QDomElement element =
            QtXMLHelperPrivate::select(doc, change.nodePath, change.index, QtXMLHelperPrivate::defaultMaxDepth);
        if (element.isNull())
            continue;
        if (change.replace)
            setAttributes(element, change.attributes);
        else if (change.append)
            element.appendChild(doc.createElement(change.name));
        else if (change.remove)
            element.removeAttribute(change.name);
        else
            element.setAttribute(change.name, change.text);
    }
}

// Leaves changed alone; callers that still have something to write set it themselves.
void ConfigStore::forgetChanges()
{
    changes.clear();
    wholeDocument = false;
}

bool ConfigStore::save()
{
    QMutexLocker locker(&fileLock());
    return saveLocked();
}

// Picks up another program's edits before they would be overwritten. False means that the file
// does not parse and the save has to wait; a file that cannot be read gives true and leaves the
// verdict to the write.
bool ConfigStore::readChangeBeforeSave()
{
    const FileStat::Identity now = FileStat::instance().identify(path);
    // Gone, or not to be looked at: the write finds out what it can do.
    if (!now.exists || (now.sameFile(known) && known.settled))
        return true;
    QByteArray bytes;
    QString error;
    if (!ConfigFile::read(path, &bytes, &error))
        return true;
    // The stamps differ but the content does not, so there is nothing to merge.
    if (inSync && bytes == baseline) {
        known = now;
        return true;
    }
    LOG_INFO("the configuration file changed on disk since it was read; it is read before the save: %s",
             qUtf8Printable(path));
    QDomDocument parsed;
    if (!parseConfiguration(bytes, &parsed, &error)) {
        // Half-way through another program's save, perhaps: the changes wait.
        unreadableWhileHeld(bytes, now, error, false);
        return false;
    }
    // Replays the recorded changes on the new content, so the save that follows writes both.
    takeRead(parsed, bytes, now);
    return true;
}

// The caller holds fileLock(). False leaves the file as it was, but the change has two fates:
// while waiting it is kept for later, after a failed write or layout check it is rolled back.
bool ConfigStore::saveLocked()
{
    if (doc.isNull() || writeForbidden)
        return false;
    if (!changed)
        return true;
    if (waiting) {
        LOG_INFO("the change waits until the configuration file reads again: %s", qUtf8Printable(path));
        retryLater();
        return false;
    }
    // Only recorded changes can be merged into a newer file. A whole document replaces the
    // content, so there is no point in reading it.
    if (held && !wholeDocument && !readChangeBeforeSave())
        return false;
    // Must come after the reread, which may have exchanged doc for a newer one.
    const QByteArray bytes = doc.toByteArray(1);
    // The edits cancelled out or set values already there, so the file is not touched.
    if (inSync && bytes == baseline) {
        changed = false;
        forgetChanges();
        return true;
    }
    // A document taken through adopt() can lack parts of the layout; writing it would lose those
    // settings.
    if (isConfiguration() && !ConfigSchema::holdsLayout(doc)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(path));
        LOG_ERROR("the new document lacks the configuration's layout; the file is left as it is");
        rollBack();
        return false;
    }
    QDomDocument written;
    QString error;
    // carryOver() runs only if the normal write fails. When it succeeds it has changed path, so
    // the identity taken below is that of the new file.
    if (!ConfigFile::write(path, bytes, &error, &written) && !carryOver(bytes, &written)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(path));
        LOG_ERROR("%s", qUtf8Printable(error));
        tellNothingSaved(error);
        rollBack();
        return false;
    }
    // What a later read would give: the document stays as if read afresh.
    doc = written;
    baseline = bytes;
    known = FileStat::instance().identify(path);
    inSync = true;
    changed = false;
    forgetChanges();
    held = loadedAsConfiguration;
    tellListener(false);
    return true;
}

// The flag is static and so shared by all stores; the file lock held during a save guards it.
void ConfigStore::tellNothingSaved(const QString &reason)
{
    if (!loadedAsConfiguration)
        return;
    // Once a run: every later change fails alike.
    static bool told = false;
    if (told)
        return;
    told = true;
    UserNotice::post(QCoreApplication::translate("ConfigStore", "配置文件"),
                     QCoreApplication::translate("ConfigStore", "设置无法保存到：%1\n%2\n程序中的更改在退出后不会保留。")
                         .arg(QDir::toNativeSeparators(path), reason));
}

// Parses the last known file content again, so that readers do not see values that were not saved.
void ConfigStore::rollBack()
{
    changed = false;
    forgetChanges();
    QDomDocument previous;
    if (inSync && !baseline.isEmpty() && ConfigFile::parse(baseline, &previous, nullptr)) {
        doc = previous;
        return;
    }
    // Nothing to go back to: the next access reads the file again.
    inSync = false;
    held = false;
}

void ConfigStore::retryLater()
{
    // One timer at a time is enough, and without an application object there is none to run it.
    if (retryPending || !QCoreApplication::instance())
        return;
    retryPending = true;
    // The extra 100 ms let the file's quiet time pass stillForMs before the look. The application
    // object as context runs the call in its thread and cancels it if that object is destroyed
    // first.
    QTimer::singleShot(stillForMs + 100, QCoreApplication::instance(), [this] { retry(); });
}

void ConfigStore::retry()
{
    QMutexLocker locker(&fileLock());
    // Cleared before the load, which may need to set a new timer if the file still does not parse.
    retryPending = false;
    // Another access may have settled the matter since the timer was set.
    if (!waiting)
        return;
    // Reads a file that is complete now and writes the changes that waited;
    // only an access decides that a file is damaged.
    loadLocked(QString(), false);
    // If the load has already written everything, changed is false and this does nothing.
    if (!waiting)
        saveLocked();
}

// Writes the configuration to a second location when its own cannot be written, and moves this
// store there for good. An empty target means there is no such place, and the save fails.
bool ConfigStore::carryOver(const QByteArray &bytes, QDomDocument *written)
{
    if (!isConfiguration())
        return false;
    const QString target = configCarryOverPath(path);
    if (target.isEmpty())
        return false;
    QString error;
    if (!ConfigFile::write(target, bytes, &error, written)) {
        LOG_ERROR("failed to carry the configuration over to %s: %s", qUtf8Printable(target), qUtf8Printable(error));
        return false;
    }
    const bool folderWritable = ConfigFile::isWritableFolder(QFileInfo(path).absolutePath());
    LOG_INFO("the %s of %s cannot be written: the configuration is carried over to %s and kept there from now on",
             folderWritable ? "file" : "folder", qUtf8Printable(path), qUtf8Printable(target));
    {
        // The same object now answers for the new path, so references already handed out keep
        // working.
        Registry &r = registry();
        QMutexLocker locker(&r.lock);
        r.byPath.remove(path);
        r.byPath.insert(target, this);
    }
    // Changed only after the registry entry, whose removal needs the old path. useConfigFilePath()
    // follows at once because isConfiguration() compares the two.
    path = target;
    useConfigFilePath(target);
    loadedAsConfiguration = true;
    UserNotice::post(QCoreApplication::translate("ConfigStore", "配置文件"),
                     (folderWritable
                          ? QCoreApplication::translate("ConfigStore", "配置文件是只读的，设置从现在起保存在：%1")
                          : QCoreApplication::translate("ConfigStore", "程序所在的文件夹不能写入，设置从现在起保存在：%1"))
                         .arg(QDir::toNativeSeparators(target)));
    return true;
}

// Clears what could stop saveLocked(), the write ban and the wait, and drops pending changes so
// that none are replayed on the defaults.
void ConfigStore::writeDefault()
{
    QMutexLocker locker(&fileLock());
    writeForbidden = false;
    waiting = false;
    seenUnreadable = false;
    loadedAsConfiguration = isConfiguration();
    forgetChanges();
    wholeDocument = true;
    doc = ConfigSchema::defaultDocument();
    // Whatever the file holds now, it is replaced.
    inSync = false;
    changed = true;
    saveLocked();
}

// ---- the settings -----------------------------------------------------------

ConfigStore::KeyBinding ConfigStore::keyBinding(bool isKeypad, int number)
{
    QtXMLHelper key(path, ConfigSchema::keyPath(isKeypad, number));
    KeyBinding binding;
    binding.target = key.nodeAttribute(ConfigSchema::Attribute::fullFilePath());
    binding.alias = key.nodeAttribute(ConfigSchema::Attribute::alias());
    binding.shortcuts = key.nodeAttribute(ConfigSchema::Attribute::shortcuts());
    binding.options.arguments = key.nodeAttribute(ConfigSchema::Attribute::arguments());
    binding.options.workingDirectory = key.nodeAttribute(ConfigSchema::Attribute::workingDirectory());
    // Only the exact text 1 counts as set; a missing attribute, 0 or true reads as off.
    binding.options.bringForward = key.nodeAttribute(ConfigSchema::Attribute::bringForward()) == QLatin1String("1");
    binding.options.runAsAdministrator =
        key.nodeAttribute(ConfigSchema::Attribute::runAsAdministrator()) == QLatin1String("1");
    binding.options.hideConsole = key.nodeAttribute(ConfigSchema::Attribute::hideConsole()) == QLatin1String("1");
    return binding;
}

void ConfigStore::setKeyTarget(bool isKeypad, int number, const QString &target)
{
    QtXMLHelper(path, ConfigSchema::keyPath(isKeypad, number))
        .setNodeAttribute(ConfigSchema::Attribute::fullFilePath(), target);
}

void ConfigStore::setKeyAlias(bool isKeypad, int number, const QString &alias)
{
    QtXMLHelper(path, ConfigSchema::keyPath(isKeypad, number)).setNodeAttribute(ConfigSchema::Attribute::alias(), alias);
}

void ConfigStore::setKeyShortcuts(bool isKeypad, int number, const QString &shortcuts)
{
    QtXMLHelper(path, ConfigSchema::keyPath(isKeypad, number))
        .setNodeAttribute(ConfigSchema::Attribute::shortcuts(), shortcuts);
}

void ConfigStore::setKeyOptions(bool isKeypad, int number, const KeyOptions &options)
{
    // Each attribute is there only while its option is set.
    QtXMLHelper key(path, ConfigSchema::keyPath(isKeypad, number));
    // An empty value removes the attribute instead of storing an empty one, and flag() relies on
    // this by passing an empty string for off.
    auto text = [&key](const QString &name, const QString &value) {
        if (value.isEmpty())
            key.removeNodeAttribute(name);
        else
            key.setNodeAttribute(name, value);
    };
    auto flag = [&text](const QString &name, bool on) { text(name, on ? QStringLiteral("1") : QString()); };
    text(ConfigSchema::Attribute::arguments(), options.arguments);
    text(ConfigSchema::Attribute::workingDirectory(), options.workingDirectory);
    flag(ConfigSchema::Attribute::bringForward(), options.bringForward);
    flag(ConfigSchema::Attribute::runAsAdministrator(), options.runAsAdministrator);
    flag(ConfigSchema::Attribute::hideConsole(), options.hideConsole);
}

// The key's shortcuts are not touched and stay in the file.
void ConfigStore::clearKey(bool isKeypad, int number)
{
    // Separate accesses, as separate changes: each reaches the file before the next.
    setKeyTarget(isKeypad, number, QString());
    setKeyAlias(isKeypad, number, QString());
    setKeyOptions(isKeypad, number, KeyOptions());
}

// toInt() gives 0 for a missing or non-numeric attribute, so with nothing stored the result is an
// empty rectangle at 0,0, which callers have to expect.
QRect ConfigStore::windowGeometry()
{
    QtXMLHelper window(path, ConfigSchema::windowPath());
    const int x = window.nodeAttribute(ConfigSchema::Attribute::x()).toInt(nullptr, 10);
    const int y = window.nodeAttribute(ConfigSchema::Attribute::y()).toInt(nullptr, 10);
    const int width = window.nodeAttribute(ConfigSchema::Attribute::width()).toInt(nullptr, 10);
    const int height = window.nodeAttribute(ConfigSchema::Attribute::height()).toInt(nullptr, 10);
    return QRect(x, y, width, height);
}

// Stores width and height, not the right and bottom edges: QRect::right() is left + width - 1, so
// x 100 and width 800 would give 899. windowGeometry() rebuilds the same rectangle from these four
// values.
void ConfigStore::setWindowGeometry(const QRect &geometry)
{
    QtXMLHelper(path, ConfigSchema::windowPath())
        .setNodeAttribute(ConfigSchema::Attribute::x(), geometry.left())
        .setNodeAttribute(ConfigSchema::Attribute::y(), geometry.top())
        .setNodeAttribute(ConfigSchema::Attribute::width(), geometry.width())
        .setNodeAttribute(ConfigSchema::Attribute::height(), geometry.height());
}

// Written as 1 or 0 in both cases, unlike a key's flags, whose attribute is removed when off.
void ConfigStore::setKeypadHidden(bool hidden)
{
    QtXMLHelper(path, ConfigSchema::systemPath()).setNodeAttribute(ConfigSchema::Attribute::hideNumPlaneFlag(), hidden ? 1 : 0);
}

void ConfigStore::setStartupFlag(bool on)
{
    QtXMLHelper(path, ConfigSchema::systemPath()).setNodeAttribute(ConfigSchema::Attribute::startupFlag(), on ? 1 : 0);
}

QString ConfigStore::helpPage()
{
    return QtXMLHelper(path, ConfigSchema::systemPath()).nodeAttribute(ConfigSchema::Attribute::helpPage());
}

Interpreters ConfigStore::interpreters()
{
    Interpreters stored;
    QtXMLHelper python(path, ConfigSchema::pythonPath());
    stored.python.path = python.nodeAttribute(ConfigSchema::Attribute::path());
    stored.python.args = python.nodeAttribute(ConfigSchema::Attribute::args());
    QtXMLHelper cmd(path, ConfigSchema::cmdPath());
    stored.cmd.path = cmd.nodeAttribute(ConfigSchema::Attribute::path());
    stored.cmd.args = cmd.nodeAttribute(ConfigSchema::Attribute::args());
    return stored;
}

// Leaves the stored arguments as they are; setPythonInterpreter() replaces both.
void ConfigStore::setPythonPath(const QString &pythonPath)
{
    QtXMLHelper(path, ConfigSchema::pythonPath()).setNodeAttribute(ConfigSchema::Attribute::path(), pythonPath);
}

void ConfigStore::setPythonInterpreter(const QString &pythonPath, const QString &args)
{
    QtXMLHelper(path, ConfigSchema::pythonPath())
        .setNodeAttribute(ConfigSchema::Attribute::path(), pythonPath)
        .setNodeAttribute(ConfigSchema::Attribute::args(), args);
}

void ConfigStore::setCommandInterpreter(const QString &cmdPath, const QString &args)
{
    QtXMLHelper(path, ConfigSchema::cmdPath())
        .setNodeAttribute(ConfigSchema::Attribute::path(), cmdPath)
        .setNodeAttribute(ConfigSchema::Attribute::args(), args);
}
