#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVariant>

class ConfigStore;

// The state and the steps behind one QtXMLHelper: an element path into the
// document that the file's ConfigStore holds.
class QtXMLHelperPrivate
{
public:
    QtXMLHelperPrivate(const QString &filePath, const QStringList &nodePath, int index);

    // Writes what the document holds beyond the file, if anything.
    bool save();
    QDomElement findElement(const QStringList &nodePath, int index);
    // The selection of findElement in any document: the store replays a
    // change with it on a document read after the change was made.
    static const int defaultMaxDepth = 10;
    static QDomElement select(const QDomDocument &document, const QStringList &nodePath, int index, int maxDepth);
    static bool matchAncestors(const QDomNode &node, const QStringList &rest, int depth, int maxDepth);
    void appendNode(QDomElement parent, const QString &name);
    bool setNodeAttribute(QDomElement element, const QString &name, const QVariant &value);

    QString filePath;
    QStringList nodePath;
    int index;
    // Shared with the store: a change made here is the store's.
    QDomDocument document;
    int maxDepth;

    ConfigStore *store;
};
