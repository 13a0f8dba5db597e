/*
 * Takes pictures of the configuration document and compares them. One capture routine serves both
 * kinds of picture: it looks up a list of leaf-first paths and copies the attributes of the
 * elements it finds. The queries then work on those copies alone, so a picture stays as it was
 * while the document goes on changing. To undo a change, a caller takes the earlier picture's
 * differingFrom the later one and hands its forStore list to the store.
 */
#include "store/KeyLayout.h"

#include "store/ConfigSchema.h"
#include "store/QtXMLHelper_p.h"

#include <algorithm>

namespace {

QVector<QStringList> layoutPaths()
{
    QVector<QStringList> paths = {{ConfigSchema::rootName()}, ConfigSchema::systemPath(), ConfigSchema::windowPath(),
                                  ConfigSchema::pythonPath(), ConfigSchema::cmdPath()};
    paths += KeyLayout::keyPaths();
    return paths;
}

// Attribute order carries no meaning.
ConfigStore::Attributes sorted(ConfigStore::Attributes attributes)
{
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

KeyLayout capture(const QDomDocument &document, const QVector<QStringList> &paths)
{
    KeyLayout layout;
    for (const QStringList &path : paths) {
        // Index -1 asks for the first element that matches the path. A path the document lacks
        // gets no entry at all, so find returns null for it instead of an element without
        // attributes.
        const QDomElement element =
            QtXMLHelperPrivate::select(document, path, -1, QtXMLHelperPrivate::defaultMaxDepth);
        if (!element.isNull())
            layout.elements.append({path, KeyLayout::attributesOf(element)});
    }
    return layout;
}

} // namespace

QVector<QStringList> KeyLayout::keyPaths()
{
    QVector<QStringList> paths;
    for (const bool keypad : {false, true})
        for (int number = 1; number <= 9; ++number)
            paths.append(ConfigSchema::keyPath(keypad, number));
    return paths;
}

bool KeyLayout::isKeyPath(const QStringList &path)
{
    // The whole path is compared, not just the leaf, so an element of the same name under another
    // parent is no key.
    return keyPaths().contains(path);
}

KeyLayout KeyLayout::ofDocument(const QDomDocument &document)
{
    return capture(document, layoutPaths());
}

KeyLayout KeyLayout::keysOf(const QDomDocument &document)
{
    return capture(document, keyPaths());
}

ConfigStore::Attributes KeyLayout::attributesOf(const QDomElement &element)
{
    ConfigStore::Attributes attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.append({map.item(i).nodeName(), map.item(i).nodeValue()});
    return attributes;
}

// An absent attribute and one stored empty both give an empty text; callers cannot tell them apart
// by isEmpty.
QString KeyLayout::attribute(const ConfigStore::Attributes &attributes, const QString &name)
{
    for (const auto &attribute : attributes)
        if (attribute.first == name)
            return attribute.second;
    return QString();
}

// The pointer leads into this picture's own vector and is good only until the picture is changed
// or destroyed.
const KeyLayout::Element *KeyLayout::find(const QStringList &path) const
{
    for (const Element &element : elements)
        if (element.path == path)
            return &element;
    return nullptr;
}

KeyLayout KeyLayout::differingFrom(const KeyLayout &other) const
{
    KeyLayout differing;
    // The comparison runs one way: an element that only `other` holds is not reported. To see it,
    // call this on the other picture.
    for (const Element &element : elements) {
        const Element *theirs = other.find(element.path);
        // Sorting both sides first makes a="1" b="2" equal to b="2" a="1"; otherwise mere
        // reordering would count as a change.
        if (!theirs || sorted(theirs->attributes) != sorted(element.attributes))
            differing.elements.append(element);
    }
    return differing;
}

KeyLayout KeyLayout::onlyKeys() const
{
    KeyLayout keys;
    for (const Element &element : elements)
        if (isKeyPath(element.path))
            keys.elements.append(element);
    return keys;
}

bool KeyLayout::touchesKeys() const
{
    return !onlyKeys().isEmpty();
}

int KeyLayout::boundKeys() const
{
    int bound = 0;
    for (const Element &element : elements)
        if (isKeyPath(element.path)
            && !attribute(element.attributes, ConfigSchema::Attribute::fullFilePath()).isEmpty())
            ++bound;
    return bound;
}

QVector<QPair<QStringList, ConfigStore::Attributes>> KeyLayout::forStore() const
{
    QVector<QPair<QStringList, ConfigStore::Attributes>> list;
    for (const Element &element : elements)
        list.append({element.path, element.attributes});
    return list;
}
