#include "store/QtXMLHelper.h"
#include "store/QtXMLHelper_p.h"

#include "store/ConfigFile.h"
#include "system/Log.h"

#include <QDir>
#include <QDomNodeList>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

QMutex QtXMLHelperPrivate::fileLock;

QtXMLHelperPrivate::QtXMLHelperPrivate(const QString &filePath, const QStringList &nodePath, int index)
    : filePath(filePath), nodePath(nodePath), index(index), maxDepth(10)
{
    if (!load(filePath)) {
        LOG_INFO("failed to loading...");
        // load has already removed an empty file and moved a damaged one
        // aside; one that could not be moved is not replaced.
        if (fileInTheWay || !create(filePath)) {
            LOG_ERROR("failed to load xml: %s", qUtf8Printable(filePath));
            return;
        }
    }
    LOG_INFO("load xml successed!");
    ensureRoot();
}

bool QtXMLHelperPrivate::load(const QString &filePath)
{
    QMutexLocker locker(&fileLock);
    const QFileInfo info(filePath);
    QByteArray bytes;
    QString problem;
    if (!ConfigFile::read(filePath, &bytes, &problem)) {
        // No file yet (a first start) is no error: it is created next.
        if (!info.exists()) {
            LOG_INFO("failed to read xml file: %s", qUtf8Printable(filePath));
            return false;
        }
        LOG_ERROR("failed to read xml file: %s", qUtf8Printable(filePath));
        LOG_ERROR("%s", qUtf8Printable(problem));
        if (info.isFile())
            keepAside();
        else if (!info.isDir())
            fileInTheWay = true; // a pipe or a device: opening it to write could block or harm
        return false;
    }
    if (!ConfigFile::parse(bytes, &document, &problem)) {
        LOG_ERROR("failed set doc content");
        LOG_ERROR("%s", qUtf8Printable(problem));
        document = QDomDocument();
        if (bytes.isEmpty())
            QFile::remove(filePath); // nothing in it to keep
        else
            keepAside();
        return false;
    }
    fileBytes = bytes;
    return true;
}

void QtXMLHelperPrivate::keepAside()
{
    QString error;
    const QString kept = ConfigFile::keepAside(filePath, &error);
    if (kept.isEmpty()) {
        LOG_ERROR("failed to keep the damaged xml file aside, leaving it untouched: %s: %s",
                  qUtf8Printable(filePath), qUtf8Printable(error));
        fileInTheWay = true;
        return;
    }
    LOG_ERROR("damaged xml file kept as: %s", qUtf8Printable(kept));
}

bool QtXMLHelperPrivate::create(const QString &filePath)
{
    QMutexLocker locker(&fileLock);
    const QString dirPath = QFileInfo(filePath).absolutePath();
    LOG_INFO("%s", qUtf8Printable(dirPath));
    if (!filePath.isEmpty() && !QDir(dirPath).exists()) {
        makeDirectoryPath(dirPath);
        LOG_INFO("new parent directory");
    }
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(filePath));
        return false;
    }
    file.close();
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    fileBytes.clear();
    changed = true;
    return true;
}

QString QtXMLHelperPrivate::makeDirectoryPath(const QString &dirPath)
{
    if (QDir(dirPath).exists())
        return dirPath;
    const int slash = dirPath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return dirPath; // an absent drive: nothing can be made, the open reports it
    // The parent part of "/a" is the root itself, which exists.
    const QString parent = slash == 0 ? QString() : makeDirectoryPath(dirPath.left(slash));
    const QString last = dirPath.mid(slash + 1);
    const QString made = parent + QLatin1Char('/') + last;
    if (!last.isEmpty())
        QDir().mkpath(made);
    return made;
}

bool QtXMLHelperPrivate::save(const QString &filePath)
{
    // A file that could not be moved aside is never written over.
    if (document.isNull() || fileInTheWay)
        return false;
    QMutexLocker locker(&fileLock);
    if (!changed)
        return true;
    const QByteArray bytes = document.toByteArray(1);
    if (bytes == fileBytes)
        return true;
    QString error;
    if (!ConfigFile::write(filePath, bytes, &error)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(filePath));
        LOG_ERROR("%s", qUtf8Printable(error));
        return false;
    }
    fileBytes = bytes;
    changed = false;
    return true;
}

void QtXMLHelperPrivate::ensureRoot()
{
    if (!document.documentElement().isNull() || nodePath.isEmpty())
        return;
    document.appendChild(document.createElement(nodePath.first()));
    changed = true;
}

QDomElement QtXMLHelperPrivate::findElement(const QStringList &nodePath, int index)
{
    const QDomElement root = document.documentElement();
    if (root.isNull() || nodePath.isEmpty())
        return QDomElement();
    const QString &leaf = nodePath.first();
    const QDomNodeList candidates = root.elementsByTagName(leaf);
    const int count = candidates.count();
    LOG_INFO("%s, nodes count:%d", qUtf8Printable(leaf), count);
    if (count > 0) {
        const QStringList rest = nodePath.mid(1);
        for (int i = 0; i < count; ++i) {
            const QDomNode candidate = candidates.item(i);
            const bool match = matchAncestors(candidate, rest, 0);
            LOG_INFO("dst obj found: %d", match ? 1 : 0);
            if (!match)
                continue;
            if (index == -1)
                return candidate.toElement();
            // The index counts every candidate, matching or not.
            if (i >= index)
                return i == index ? candidate.toElement() : QDomElement();
        }
        return QDomElement();
    }
    if (leaf == root.tagName()) {
        LOG_INFO("root~");
        return root;
    }
    return QDomElement();
}

bool QtXMLHelperPrivate::matchAncestors(const QDomNode &node, const QStringList &rest, int depth) const
{
    if (depth > maxDepth)
        return false;
    if (node.isNull() || !node.isElement())
        return false;
    if (rest.isEmpty())
        return true;
    // Above the root is the document node, which is no element.
    const QDomNode parent = node.parentNode();
    if (parent.isElement() && parent.toElement().tagName() == rest.first())
        return matchAncestors(parent, rest.mid(1), depth + 1);
    return false;
}

void QtXMLHelperPrivate::appendNode(QDomElement parent, const QString &name)
{
    LOG_INFO("new item text start");
    if (parent.isNull() || !parent.isElement())
        return;
    parent.appendChild(document.createElement(name));
    changed = true;
    LOG_INFO("new item text end");
}

bool QtXMLHelperPrivate::setNodeAttribute(QDomElement element, const QString &name, const QVariant &value)
{
    if ((element.isNull() || !element.isElement()) && document.documentElement().isNull() && nodePath.size() == 1) {
        element = document.createElement(nodePath.first());
        document.appendChild(element);
        changed = true;
        LOG_INFO("new root");
    }

    QString text;
    switch (value.userType()) {
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        text = QString::number(value.toLongLong());
        break;
    case QMetaType::Double:
        text = QString::asprintf("%.16g", value.toDouble());
        break;
    case QMetaType::QString:
        text = value.toString();
        LOG_INFO("~~~");
        break;
    default:
        return true; // unsigned integers and every other type set nothing
    }
    if (!element.isNull() && (!element.hasAttribute(name) || element.attribute(name) != text)) {
        element.setAttribute(name, text);
        changed = true;
    }
    return true;
}

QtXMLHelper::QtXMLHelper(const QString &filePath, const QStringList &nodePath, int index)
    : d(new QtXMLHelperPrivate(filePath, nodePath, index))
{
}

QtXMLHelper::~QtXMLHelper()
{
    d->save(d->filePath);
    delete d;
}

QtXMLHelper &QtXMLHelper::appendChildNode(const QString &name)
{
    LOG_INFO("new item text: %s", qUtf8Printable(name));
    const QDomElement parent = d->findElement(d->nodePath, d->index);
    if (!parent.isNull() && parent.isElement())
        d->appendNode(parent, name);
    return *this;
}

QtXMLHelper &QtXMLHelper::setNodeAttribute(const QString &name, const QVariant &value, bool *ok)
{
    LOG_INFO("set item attr: %s", qUtf8Printable(d->nodePath.value(0)));
    const bool result = d->setNodeAttribute(d->findElement(d->nodePath, d->index), name, value);
    if (ok)
        *ok = result;
    return *this;
}

QString QtXMLHelper::nodeAttribute(const QString &name, bool *found)
{
    if (found)
        *found = true;
    const QDomElement element = d->findElement(d->nodePath, d->index);
    if (!element.isNull() && element.isElement())
        return element.attribute(name);
    if (found)
        *found = false;
    return QString();
}
