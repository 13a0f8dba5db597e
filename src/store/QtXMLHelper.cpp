/*
 * Gives chained access to one element of an XML file, chosen by a leaf-first path and an index.
 * The constructor has the file's ConfigStore load the document and takes a handle to it; each call
 * looks the element up again, and each edit is made on the document and also recorded in the
 * store. Nothing is written until the destructor saves, so an edit reaches the disk when the
 * helper goes out of scope. The recorded edits let the store repeat them if the file changed
 * meanwhile.
 */
#include "store/QtXMLHelper.h"
#include "store/QtXMLHelper_p.h"

#include "store/ConfigStore.h"
#include "system/Log.h"

#include <QDomNodeList>

// The loop makes the macro a single statement, so it can stand after an if without braces. While
// Quiet is active the arguments are not evaluated either.
#define XML_TRACE(...)                   \
    do {                                 \
        if (!QtXMLHelper::Quiet::active()) \
            LOG_INFO(__VA_ARGS__);       \
    } while (false)

// When loading fails the document stays null: lookups then find no element, and reads report not
// found.
QtXMLHelperPrivate::QtXMLHelperPrivate(const QString &filePath, const QStringList &nodePath, int index)
    : filePath(filePath), nodePath(nodePath), index(index), maxDepth(defaultMaxDepth), store(&ConfigStore::forFile(filePath))
{
    // A new document gets a root named after this access's element.
    if (!store->loadOrRecover(nodePath.value(0))) {
        LOG_ERROR("failed to load xml: %s", qUtf8Printable(filePath));
        return;
    }
    // A QDomDocument copy is a handle to the same tree, so edits made here are edits of the
    // store's document.
    document = store->document();
    XML_TRACE("load xml successed!");
}

bool QtXMLHelperPrivate::save()
{
    // The store writes only what differs from the file: a new document, or
    // this access's changes.
    return store->save();
}

QDomElement QtXMLHelperPrivate::findElement(const QStringList &nodePath, int index)
{
    return select(document, nodePath, index, maxDepth);
}

// Collects all elements with the leaf's name in document order and returns the one whose ancestors
// fit the rest of the path. The path {"b", "a"} asks for a b whose parent is an a; names further
// up are tested only as far as the path gives them.
QDomElement QtXMLHelperPrivate::select(const QDomDocument &document, const QStringList &nodePath, int index,
                                       int maxDepth)
{
    const QDomElement root = document.documentElement();
    if (root.isNull() || nodePath.isEmpty())
        return QDomElement();
    const QString &leaf = nodePath.first();
    const QDomNodeList candidates = root.elementsByTagName(leaf);
    const int count = candidates.count();
    XML_TRACE("%s, nodes count:%d", qUtf8Printable(leaf), count);
    if (count > 0) {
        const QStringList rest = nodePath.mid(1);
        for (int i = 0; i < count; ++i) {
            const QDomNode candidate = candidates.item(i);
            const bool match = matchAncestors(candidate, rest, 0, maxDepth);
            XML_TRACE("dst obj found: %d", match ? 1 : 0);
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
    // elementsByTagName lists descendants only, so the root is not among them and has to be
    // compared by itself.
    if (leaf == root.tagName()) {
        XML_TRACE("root~");
        return root;
    }
    return QDomElement();
}

bool QtXMLHelperPrivate::matchAncestors(const QDomNode &node, const QStringList &rest, int depth, int maxDepth)
{
    // Depth is 0 at the leaf and grows by one per ancestor, so a path may name up to maxDepth
    // ancestors; a longer one fails even if the document has them.
    if (depth > maxDepth)
        return false;
    if (node.isNull() || !node.isElement())
        return false;
    if (rest.isEmpty())
        return true;
    // Above the root is the document node, which is no element.
    const QDomNode parent = node.parentNode();
    // Each name must be that of the direct parent; no level may be skipped.
    if (parent.isElement() && parent.toElement().tagName() == rest.first())
        return matchAncestors(parent, rest.mid(1), depth + 1, maxDepth);
    return false;
}

void QtXMLHelperPrivate::appendNode(QDomElement parent, const QString &name)
{
    XML_TRACE("new item text start");
    if (parent.isNull() || !parent.isElement())
        return;
    parent.appendChild(document.createElement(name));
    // Recorded under the parent's path and index, since a node of this tree would mean nothing in
    // a document read anew.
    store->recordAppend(nodePath, index, name);
    XML_TRACE("new item text end");
}

bool QtXMLHelperPrivate::setNodeAttribute(QDomElement element, const QString &name, const QVariant &value)
{
    if ((element.isNull() || !element.isElement()) && document.documentElement().isNull() && nodePath.size() == 1) {
        // No document at all: creating the file failed. A new one, which
        // the store writes if it can.
        document = QDomDocument();
        element = document.createElement(nodePath.first());
        document.appendChild(element);
        // The handle now points to a new tree the store knows nothing of. Without this call the
        // save would miss the new root.
        store->adopt(document);
        XML_TRACE("new root");
    }

    // The value's type decides its text: true becomes 1, and a whole number its decimal digits.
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
        // Sixteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3, where
        // seventeen would show 0.30000000000000004.
        text = QString::asprintf("%.16g", value.toDouble());
        break;
    case QMetaType::QString:
        text = value.toString();
        XML_TRACE("~~~");
        break;
    default:
        return true; // unsigned integers and every other type set nothing
    }
    // An equal text is not recorded, so setting a value again causes no write. An absent attribute
    // set to an empty text does count as a change, because the attribute then exists.
    if (!element.isNull() && (!element.hasAttribute(name) || element.attribute(name) != text)) {
        element.setAttribute(name, text);
        store->recordAttribute(nodePath, index, name, text);
    }
    return true;
}

QtXMLHelper::QtXMLHelper(const QString &filePath, const QStringList &nodePath, int index)
    : d(new QtXMLHelperPrivate(filePath, nodePath, index))
{
}

QtXMLHelper::~QtXMLHelper()
{
    // Must come before the delete, as the store pointer lives in d. The result is dropped: a
    // destructor has no way to return it.
    d->save();
    delete d;
}

QtXMLHelper &QtXMLHelper::appendChildNode(const QString &name)
{
    XML_TRACE("new item text: %s", qUtf8Printable(name));
    const QDomElement parent = d->findElement(d->nodePath, d->index);
    if (!parent.isNull() && parent.isElement())
        d->appendNode(parent, name);
    return *this;
}

QtXMLHelper &QtXMLHelper::setNodeAttribute(const QString &name, const QVariant &value, bool *ok)
{
    XML_TRACE("set item attr: %s", qUtf8Printable(d->nodePath.value(0)));
    const bool result = d->setNodeAttribute(d->findElement(d->nodePath, d->index), name, value);
    if (ok)
        *ok = result;
    return *this;
}

QtXMLHelper &QtXMLHelper::removeNodeAttribute(const QString &name)
{
    QDomElement element = d->findElement(d->nodePath, d->index);
    // Only an attribute that is there is removed and recorded, so removing it twice adds no second
    // change.
    if (!element.isNull() && element.hasAttribute(name)) {
        element.removeAttribute(name);
        d->store->recordRemoval(d->nodePath, d->index, name);
    }
    return *this;
}

// `found` tells whether the element exists, not the attribute: an attribute missing from an
// existing element gives an empty text with `found` true.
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
