#pragma once

#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <QVector>

// The layout of the configuration document: every element and attribute the
// program stores, named here and nowhere else, with the defaults of a new
// document. Element paths are leaf first, without the root, as QtXMLHelper
// takes them.
namespace ConfigSchema {

// One element of the layout: its name, the attributes a new document gives
// it, and its children in document order.
struct Element
{
    QString name;
    QVector<QPair<QString, QString>> defaults;
    QVector<Element> children;
};

// The root element and the layout below it.
QString rootName();
const Element &layout();

// Element paths.
QStringList systemPath();
QStringList windowPath();
QStringList pythonPath();
QStringList cmdPath();
// The key's element, e.g. {"Num5", "KeypadMain"}.
QStringList keyPath(bool isKeypad, int number);

// Attribute names.
namespace Attribute {
// Application
inline QString version() { return QStringLiteral("Version"); }
// System
inline QString firstReadMe() { return QStringLiteral("firstReadMe"); }
inline QString startupFlag() { return QStringLiteral("startupFlag"); }
inline QString hideKeyboardFlag() { return QStringLiteral("hideKeyboardFlag"); }
inline QString hideNumPlaneFlag() { return QStringLiteral("hideNumPlaneFlag"); }
inline QString helpPage() { return QStringLiteral("helpPage"); }
// Window
inline QString x() { return QStringLiteral("x"); }
inline QString y() { return QStringLiteral("y"); }
inline QString width() { return QStringLiteral("width"); }
inline QString height() { return QStringLiteral("height"); }
// Python, Cmd
inline QString path() { return QStringLiteral("path"); }
inline QString args() { return QStringLiteral("args"); }
// key elements
inline QString fullFilePath() { return QStringLiteral("fullFilePath"); }
inline QString alias() { return QStringLiteral("alias"); }
inline QString shortcuts() { return QStringLiteral("shortcuts"); }
// a key's launch options, each present only when set
inline QString arguments() { return QStringLiteral("arguments"); }
inline QString workingDirectory() { return QStringLiteral("workingDirectory"); }
inline QString bringForward() { return QStringLiteral("bringForward"); }
inline QString runAsAdministrator() { return QStringLiteral("runAsAdministrator"); }
inline QString hideConsole() { return QStringLiteral("hideConsole"); }
} // namespace Attribute

// A new document: the declaration and the layout with its defaults.
QDomDocument defaultDocument();

// Adds the layout elements that the document lacks, each at its place among
// the layout siblings, and the root's version when the root is bare; whatever
// else the document holds stays where it is. Returns what was added, as
// "Parent/Child" paths.
QStringList addMissingLayout(QDomDocument &document);

// True when the document's root is the layout's and every layout element is
// present.
bool holdsLayout(const QDomDocument &document);

} // namespace ConfigSchema
