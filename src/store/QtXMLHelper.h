#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QtXMLHelperPrivate;

// One access to an XML file, for the length of a statement: construction
// makes the file's document current (ConfigStore::loadOrRecover: read only
// when the file changed, recovered when it is missing or damaged), the
// operations work on the element that the leaf-first path selects, and
// destruction writes what they changed.
class QtXMLHelper
{
public:
    QtXMLHelper(const QString &filePath, const QStringList &nodePath, int index = -1);
    ~QtXMLHelper();

    QtXMLHelper(const QtXMLHelper &) = delete;
    QtXMLHelper &operator=(const QtXMLHelper &) = delete;

    // While one lives, accesses write no trace lines: a look at the
    // document that the program makes ahead of time for itself, and that
    // the log would otherwise show twice.
    class Quiet
    {
    public:
        Quiet() { ++depth(); }
        ~Quiet() { --depth(); }
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;
        static bool active() { return depth() > 0; }

    private:
        static int &depth()
        {
            static int count = 0;
            return count;
        }
    };

    QtXMLHelper &appendChildNode(const QString &name);
    QtXMLHelper &setNodeAttribute(const QString &name, const QVariant &value, bool *ok = nullptr);
    // Takes the attribute away; nothing changes when it is not there.
    QtXMLHelper &removeNodeAttribute(const QString &name);
    QString nodeAttribute(const QString &name, bool *found = nullptr);

private:
    QtXMLHelperPrivate *d;
};
