#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QtXMLHelperPrivate;

// One short-lived access to the configuration file: construction loads (or
// creates) the document, the operations work on the element that the leaf-first
// path selects, destruction writes the document back.
class QtXMLHelper
{
public:
    QtXMLHelper(const QString &filePath, const QStringList &nodePath, int index = -1);
    ~QtXMLHelper();

    QtXMLHelper(const QtXMLHelper &) = delete;
    QtXMLHelper &operator=(const QtXMLHelper &) = delete;

    QtXMLHelper &appendChildNode(const QString &name);
    QtXMLHelper &setNodeAttribute(const QString &name, const QVariant &value, bool *ok = nullptr);
    QString nodeAttribute(const QString &name, bool *found = nullptr);

private:
    QtXMLHelperPrivate *d;
};
