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
    void appendNode(QDomElement parent, const QString &name);
    bool setNodeAttribute(QDomElement element, const QString &name, const QVariant &value);
    bool matchAncestors(const QDomNode &node, const QStringList &rest, int depth) const;

    QString filePath;
    QStringList nodePath;
    int index;
    // Shared with the store: a change made here is the store's.
    QDomDocument document;
    int maxDepth;

    ConfigStore *store;

private:
    void documentChanged();
};
