#pragma once

#include "store/ConfigStore.h"

#include <QDomDocument>
#include <QStringList>
#include <QVector>

// A picture of the configuration's elements as they stand: each element of
// the layout with every attribute it carries, known to the program or not.
// Two pictures give the elements a change altered, and those elements, put
// back whole, undo it.
class KeyLayout
{
public:
    struct Element
    {
        QStringList path; // leaf first, as ConfigSchema gives it
        ConfigStore::Attributes attributes;
    };

    // Every element of the layout the document holds (the root, System,
    // Window, the interpreters, the eighteen keys).
    static KeyLayout ofDocument(const QDomDocument &document);
    // Only the key elements.
    static KeyLayout keysOf(const QDomDocument &document);
    // The eighteen key paths, main grid first, 1 to 9.
    static QVector<QStringList> keyPaths();
    static bool isKeyPath(const QStringList &path);

    // The elements of this picture whose attributes differ from the same
    // element's in `other` (or that `other` lacks).
    KeyLayout differingFrom(const KeyLayout &other) const;
    KeyLayout onlyKeys() const;
    bool touchesKeys() const;
    bool isEmpty() const { return elements.isEmpty(); }
    const Element *find(const QStringList &path) const;
    // Keys with a target.
    int boundKeys() const;
    // What the store takes to put these elements back.
    QVector<QPair<QStringList, ConfigStore::Attributes>> forStore() const;

    static ConfigStore::Attributes attributesOf(const QDomElement &element);
    static QString attribute(const ConfigStore::Attributes &attributes, const QString &name);

    QVector<Element> elements;
};
