#include "store/ConfigStore.h"

#include "store/ConfigDocument.h"
#include "store/ConfigFile.h"
#include "store/ConfigSchema.h"
#include "store/QtXMLHelper.h"
#include "system/Log.h"
#include "system/UserNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <vector>

namespace {

// Makes every load and save exclusive across threads and stores.
QMutex &fileLock()
{
    static QMutex lock;
    return lock;
}

struct Registry
{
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

ConfigStore &ConfigStore::forFile(const QString &path)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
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

bool ConfigStore::loadOrRecover(const QString &rootName)
{
    QMutexLocker locker(&fileLock());
    return loadLocked(rootName);
}

bool ConfigStore::loadLocked(const QString &rootName)
{
    writeForbidden = false;
    const bool configuration = isConfiguration();
    const FileStat::Identity now = FileStat::instance().identify(path);
    if (inSync && !doc.isNull() && loadedAsConfiguration == configuration && now.exists && now.sameFile(known)) {
        if (known.settled)
            return true;
        // Stamped within the clock tick of the last look: a change since then
        // may have kept the stamps, so the content decides.
        QByteArray bytes;
        QString error;
        if (ConfigFile::read(path, &bytes, &error) && bytes == baseline) {
            known = now;
            return true;
        }
    }

    doc = QDomDocument();
    baseline.clear();
    known = now;
    inSync = false;
    changed = false;
    loadedAsConfiguration = configuration;

    if (!now.exists) {
        if (!now.missing)
            return readFailed(now.error);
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
    if (bytes.isEmpty()) {
        // Nothing in it to keep.
        LOG_INFO("empty configuration file, writing a new document: %s", qUtf8Printable(path));
        return startNew(rootName);
    }
    QDomDocument parsed;
    if (!ConfigFile::parse(bytes, &parsed, &error))
        return damaged(error, rootName);
    if (configuration && parsed.documentElement().tagName() != ConfigSchema::rootName())
        return damaged(QStringLiteral("its root element is %1").arg(parsed.documentElement().tagName()), rootName);

    doc = parsed;
    baseline = bytes;
    inSync = true;
    if (configuration) {
        const QStringList added = ConfigSchema::addMissingLayout(doc);
        if (!added.isEmpty()) {
            changed = true;
            if (saveLocked())
                LOG_INFO("configuration repaired, added: %s", qUtf8Printable(added.join(QLatin1String(", "))));
        }
    }
    return true;
}

bool ConfigStore::readFailed(const QString &reason)
{
    LOG_ERROR("failed to read xml file: %s", qUtf8Printable(path));
    LOG_ERROR("the file cannot be read and is left as it is, nothing is written: %s", qUtf8Printable(reason));
    writeForbidden = true;
    return false;
}

bool ConfigStore::damaged(const QString &reason, const QString &rootName)
{
    LOG_ERROR("failed set doc content");
    LOG_ERROR("the configuration file cannot be used: %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
    QString error;
    const QString kept = ConfigFile::keepAside(path, &error);
    if (kept.isEmpty()) {
        LOG_ERROR("failed to keep the damaged configuration file aside, leaving it untouched: %s: %s",
                  qUtf8Printable(path), qUtf8Printable(error));
        writeForbidden = true;
        return false;
    }
    LOG_ERROR("damaged configuration file kept as: %s", qUtf8Printable(kept));
    return startNew(rootName);
}

bool ConfigStore::startNew(const QString &rootName)
{
    if (loadedAsConfiguration) {
        doc = ConfigSchema::defaultDocument();
        changed = true;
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
    known = FileStat::instance().identify(path);
    inSync = true;
    changed = true;
    return true;
}

QDomDocument ConfigStore::document() const
{
    return doc;
}

void ConfigStore::adopt(const QDomDocument &document)
{
    doc = document;
    changed = true;
}

void ConfigStore::markChanged()
{
    changed = true;
}

bool ConfigStore::save()
{
    QMutexLocker locker(&fileLock());
    return saveLocked();
}

bool ConfigStore::saveLocked()
{
    if (doc.isNull() || writeForbidden)
        return false;
    if (!changed)
        return true;
    const QByteArray bytes = doc.toByteArray(1);
    if (inSync && bytes == baseline) {
        changed = false;
        return true;
    }
    if (isConfiguration() && !ConfigSchema::holdsLayout(doc)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(path));
        LOG_ERROR("the new document lacks the configuration's layout; the file is left as it is");
        rollBack();
        return false;
    }
    QDomDocument written;
    QString error;
    if (!ConfigFile::write(path, bytes, &error, &written) && !carryOver(bytes, &written)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(path));
        LOG_ERROR("%s", qUtf8Printable(error));
        rollBack();
        return false;
    }
    // What a later read would give: the document stays as if read afresh.
    doc = written;
    baseline = bytes;
    known = FileStat::instance().identify(path);
    inSync = true;
    changed = false;
    return true;
}

void ConfigStore::rollBack()
{
    changed = false;
    QDomDocument previous;
    if (inSync && !baseline.isEmpty() && ConfigFile::parse(baseline, &previous, nullptr)) {
        doc = previous;
        return;
    }
    // Nothing to go back to: the next access reads the file again.
    inSync = false;
}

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
    LOG_INFO("the folder of %s cannot be written: the configuration is carried over to %s and kept there from now on",
             qUtf8Printable(path), qUtf8Printable(target));
    {
        Registry &r = registry();
        QMutexLocker locker(&r.lock);
        r.byPath.remove(path);
        r.byPath.insert(target, this);
    }
    path = target;
    useConfigFilePath(target);
    loadedAsConfiguration = true;
    UserNotice::post(QCoreApplication::translate("ConfigStore", "配置文件"),
                     QCoreApplication::translate("ConfigStore", "程序所在的文件夹不能写入，设置从现在起保存在：%1")
                         .arg(QDir::toNativeSeparators(target)));
    return true;
}

void ConfigStore::writeDefault()
{
    QMutexLocker locker(&fileLock());
    writeForbidden = false;
    loadedAsConfiguration = isConfiguration();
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

void ConfigStore::clearKey(bool isKeypad, int number)
{
    // Two accesses, as two changes: each reaches the file before the next.
    setKeyTarget(isKeypad, number, QString());
    setKeyAlias(isKeypad, number, QString());
}

QRect ConfigStore::windowGeometry()
{
    QtXMLHelper window(path, ConfigSchema::windowPath());
    const int x = window.nodeAttribute(ConfigSchema::Attribute::x()).toInt(nullptr, 10);
    const int y = window.nodeAttribute(ConfigSchema::Attribute::y()).toInt(nullptr, 10);
    const int width = window.nodeAttribute(ConfigSchema::Attribute::width()).toInt(nullptr, 10);
    const int height = window.nodeAttribute(ConfigSchema::Attribute::height()).toInt(nullptr, 10);
    return QRect(x, y, width, height);
}

void ConfigStore::setWindowGeometry(const QRect &geometry)
{
    QtXMLHelper(path, ConfigSchema::windowPath())
        .setNodeAttribute(ConfigSchema::Attribute::x(), geometry.left())
        .setNodeAttribute(ConfigSchema::Attribute::y(), geometry.top())
        .setNodeAttribute(ConfigSchema::Attribute::width(), geometry.width())
        .setNodeAttribute(ConfigSchema::Attribute::height(), geometry.height());
}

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

ConfigStore::Interpreters ConfigStore::interpreters()
{
    Interpreters stored;
    QtXMLHelper python(path, ConfigSchema::pythonPath());
    stored.pythonPath = python.nodeAttribute(ConfigSchema::Attribute::path());
    stored.pythonArgs = python.nodeAttribute(ConfigSchema::Attribute::args());
    QtXMLHelper cmd(path, ConfigSchema::cmdPath());
    stored.cmdPath = cmd.nodeAttribute(ConfigSchema::Attribute::path());
    stored.cmdArgs = cmd.nodeAttribute(ConfigSchema::Attribute::args());
    return stored;
}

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
