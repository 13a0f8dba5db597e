/*
 * Reads and writes whole files for the tests and turns XML into lists of lines that can be
 * compared. outline() parses the bytes and lets outlineElement() walk the tree, while
 * defaultOutline() builds by hand the list that a default document must give. Comparing outlines
 * leaves out white space, comments, text and attribute order, so a test that cares about exact
 * bytes has to compare readFile() results instead.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QStringList>

#include <algorithm>

// File and document helpers shared by the store's tests.
namespace StoreFiles {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array; callers cannot tell
    // them apart here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The files beside the configuration file that hold a kept-aside copy.
inline QStringList brokenFiles(const QString &dirPath, const QString &fileName = QStringLiteral("config"))
{
    // Gives bare names in name order, so callers join them to dirPath before opening one.
    return QDir(dirPath).entryList({fileName + QStringLiteral(".broken-*")}, QDir::Files | QDir::System, QDir::Name);
}

inline void outlineElement(const QDomElement &element, int level, QStringList *lines)
{
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
    std::sort(attributes.begin(), attributes.end());
    // One space a level: Window at level 2 with x=1 and y=2 becomes "  Window[x=1,y=2]". An
    // element without attributes gets no brackets.
    QString line = QString(level, QLatin1Char(' ')) + element.tagName();
    if (!attributes.isEmpty())
        line += QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QLatin1Char(']');
    lines->append(line);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        outlineElement(child, level + 1, lines);
}

// The elements of a document, one a line, indented by level, attributes
// sorted by name: attribute order in the file carries no meaning.
inline QStringList outline(const QByteArray &bytes)
{
    QDomDocument document;
    // Unparsable bytes give one line that no element can produce, so a comparison with a real
    // outline fails and shows why.
    if (!document.setContent(bytes))
        return {QStringLiteral("<not XML>")};
    QStringList lines;
    outlineElement(document.documentElement(), 0, &lines);
    return lines;
}

inline QStringList defaultOutline()
{
    QStringList lines = {
        QStringLiteral("Application[Version=1.0.0]"),
        QStringLiteral(" System[firstReadMe=1,hideKeyboardFlag=0,startupFlag=1]"),
        QStringLiteral("  Window"),
        QStringLiteral(" ScriptInterpreter"),
        QStringLiteral("  Python"),
        QStringLiteral("  Cmd"),
    };
    // Each grid adds its own line and nine keys, which makes 6 + 2 * 10 = 26 lines in all.
    for (const char *grid : {"KeypadMain", "KeypadNumber"}) {
        lines << QStringLiteral(" ") + QLatin1String(grid);
        for (int n = 1; n <= 9; ++n)
            lines << QStringLiteral("  Num%1").arg(n);
    }
    return lines;
}

} // namespace StoreFiles
