#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

// The state and the steps behind one QtXMLHelper.
class QtXMLHelperPrivate
{
public:
    QtXMLHelperPrivate(const QString &filePath, const QStringList &nodePath, int index);

    bool load(const QString &filePath);
    bool create(const QString &filePath);
    bool save(const QString &filePath);
    QDomElement findElement(const QStringList &nodePath, int index);
    void appendNode(QDomElement parent, const QString &name);
    bool setNodeAttribute(QDomElement element, const QString &name, const QVariant &value);

    void ensureRoot();
    bool matchAncestors(const QDomNode &node, const QStringList &rest, int depth) const;
    static QString makeDirectoryPath(const QString &dirPath);

    QString filePath;
    QStringList nodePath;
    int index;
    QDomDocument document;
    int maxDepth;

    // The bytes the file held when it was read (empty for a new file) and
    // whether this instance has changed the document since: an access that
    // changed nothing does not touch the file.
    QByteArray fileBytes;
    bool changed = false;
    // A file that could not be read and could not be moved aside either: it
    // stays as it is and nothing is written over it.
    bool fileInTheWay = false;

    // Makes each load, create and save exclusive across threads and instances.
    static QMutex fileLock;

private:
    void keepAside();
};
