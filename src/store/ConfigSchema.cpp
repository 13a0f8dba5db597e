/*
 * Describes the configuration document's element tree once, as nested Element values, and derives
 * the rest from it. A new document is built by walking that tree, an existing one is completed or
 * checked by walking the same tree beside its DOM nodes, so an element added to layout() reaches
 * all three. The path functions take their names from the same helpers as the tree, which keeps
 * lookups and layout in step.
 */
#include "store/ConfigSchema.h"

#include <QDomElement>

namespace ConfigSchema {

namespace {

const QString &applicationName()
{
    static const QString name = QStringLiteral("Application");
    return name;
}
const QString &systemName()
{
    static const QString name = QStringLiteral("System");
    return name;
}
const QString &windowName()
{
    static const QString name = QStringLiteral("Window");
    return name;
}
const QString &interpretersName()
{
    static const QString name = QStringLiteral("ScriptInterpreter");
    return name;
}
const QString &pythonName()
{
    static const QString name = QStringLiteral("Python");
    return name;
}
const QString &cmdName()
{
    static const QString name = QStringLiteral("Cmd");
    return name;
}
const QString &gridName(bool isKeypad)
{
    static const QString main = QStringLiteral("KeypadMain");
    static const QString keypad = QStringLiteral("KeypadNumber");
    return isKeypad ? keypad : main;
}
QString keyName(int number)
{
    return QStringLiteral("Num%1").arg(number);
}

// Num1 to Num9, without default attributes; both grids get the same set.
QVector<Element> keyElements()
{
    QVector<Element> keys;
    for (int number = 1; number <= 9; ++number)
        keys.append({keyName(number), {}, {}});
    return keys;
}

// QDomElement is a handle to a shared node, so the by-value parent still changes the caller's
// document.
void build(QDomDocument &document, QDomElement parent, const Element &element)
{
    QDomElement node = document.createElement(element.name);
    for (const auto &attribute : element.defaults)
        node.setAttribute(attribute.first, attribute.second);
    // A null parent marks the root call: the element then goes into the document itself, after
    // whatever is there already.
    if (parent.isNull())
        document.appendChild(node);
    else
        parent.appendChild(node);
    for (const Element &child : element.children)
        build(document, node, child);
}

// Adds the wanted children that the parent lacks, each after the layout
// siblings before it (or, for a first one, before the layout siblings after
// it).
void addMissing(QDomDocument &document, QDomElement parent, const QVector<Element> &wanted, const QString &prefix,
                QStringList *added)
{
    for (int i = 0; i < wanted.size(); ++i) {
        // Only the first child of a name counts; later duplicates are neither merged nor removed.
        QDomElement element = parent.firstChildElement(wanted.at(i).name);
        if (element.isNull()) {
            element = document.createElement(wanted.at(i).name);
            if (i > 0) {
                // Present already or added just before.
                parent.insertAfter(element, parent.firstChildElement(wanted.at(i - 1).name));
            } else {
                // With System and ScriptInterpreter both missing but KeypadMain present, j = 1
                // finds nothing, j = 2 finds KeypadMain, and System goes before it. The next round
                // then puts ScriptInterpreter after System.
                QDomElement next;
                for (int j = 1; j < wanted.size() && next.isNull(); ++j)
                    next = parent.firstChildElement(wanted.at(j).name);
                if (next.isNull())
                    parent.appendChild(element);
                else
                    parent.insertBefore(element, next);
            }
            added->append(prefix + wanted.at(i).name);
        }
        // Runs for new elements too, so a missing grid is reported as "KeypadMain", then
        // "KeypadMain/Num1" and so on. Default attributes are set by build() alone, not here.
        addMissing(document, element, wanted.at(i).children, prefix + wanted.at(i).name + QLatin1Char('/'), added);
    }
}

// An empty list is held by any parent, which ends the recursion at the leaves. Order, attributes
// and extra elements do not matter.
bool holds(const QDomElement &parent, const QVector<Element> &wanted)
{
    for (const Element &element : wanted) {
        const QDomElement child = parent.firstChildElement(element.name);
        if (child.isNull() || !holds(child, element.children))
            return false;
    }
    return true;
}

} // namespace

QString rootName()
{
    return applicationName();
}

const Element &layout()
{
    // Each entry gives name, default attributes, children, in that order. Built at the first call
    // and shared by reference afterwards.
    static const Element root = {
        applicationName(),
        {{Attribute::version(), QStringLiteral("1.0.0")}},
        {
            {systemName(),
             {{Attribute::firstReadMe(), QStringLiteral("1")},
              {Attribute::startupFlag(), QStringLiteral("1")},
              {Attribute::hideKeyboardFlag(), QStringLiteral("0")}},
             {{windowName(), {}, {}}}},
            {interpretersName(), {}, {{pythonName(), {}, {}}, {cmdName(), {}, {}}}},
            {gridName(false), {}, keyElements()},
            {gridName(true), {}, keyElements()},
        },
    };
    return root;
}

QStringList systemPath()
{
    return {systemName()};
}

QStringList windowPath()
{
    return {windowName(), systemName()};
}

QStringList pythonPath()
{
    return {pythonName(), interpretersName()};
}

QStringList cmdPath()
{
    return {cmdName(), interpretersName()};
}

// The number is not checked, and the layout holds only 1 to 9. keyPath(true, 5) gives {"Num5",
// "KeypadNumber"}.
QStringList keyPath(bool isKeypad, int number)
{
    return {keyName(number), gridName(isKeypad)};
}

QDomDocument defaultDocument()
{
    QDomDocument document;
    // As the parser reports a declaration, so that a new file and one read
    // and written back look alike.
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='UTF-8'")));
    build(document, QDomElement(), layout());
    return document;
}

// Changes the document in place and returns what was added; an empty list means it was left as it
// was, also when it has no root. The root's name is not looked at here, but holdsLayout() does
// compare it.
QStringList addMissingLayout(QDomDocument &document)
{
    QStringList added;
    QDomElement root = document.documentElement();
    if (root.isNull())
        return added;
    // A bare root is a document begun by hand: it gets the version a new one has.
    if (root.firstChildElement().isNull() && !root.hasAttribute(Attribute::version())) {
        // Takes the first default of the layout's root, so the version has to stay first in that
        // list.
        root.setAttribute(Attribute::version(), layout().defaults.first().second);
        added << Attribute::version();
    }
    addMissing(document, root, layout().children, QString(), &added);
    return added;
}

bool holdsLayout(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    return !root.isNull() && root.tagName() == rootName() && holds(root, layout().children);
}

} // namespace ConfigSchema
