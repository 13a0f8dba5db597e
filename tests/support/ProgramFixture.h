#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// What the tests that run the real program hand it and read back: its
// configuration file, and scripts that note each launch in a marker file.

// A document with the full layout and the given key attributes
// ("KeypadMain/Num5" -> {"fullFilePath", "..."}); window is "x,y,width,height",
// or empty for an empty Window element.
inline QByteArray configDocument(const QMap<QString, QMap<QString, QString>> &keys,
                                 const QString &window = QString())
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    QDomElement root = doc.createElement("Application");
    root.setAttribute("Version", "1.0.0");
    doc.appendChild(root);
    QDomElement system = doc.createElement("System");
    root.appendChild(system);
    QDomElement windowElement = doc.createElement("Window");
    if (!window.isEmpty()) {
        const QStringList v = window.split(',');
        windowElement.setAttribute("x", v[0]);
        windowElement.setAttribute("y", v[1]);
        windowElement.setAttribute("width", v[2]);
        windowElement.setAttribute("height", v[3]);
    }
    system.appendChild(windowElement);
    QDomElement interpreters = doc.createElement("ScriptInterpreter");
    interpreters.appendChild(doc.createElement("Python"));
    interpreters.appendChild(doc.createElement("Cmd"));
    root.appendChild(interpreters);
    for (const char *grid : {"KeypadMain", "KeypadNumber"}) {
        QDomElement g = doc.createElement(grid);
        root.appendChild(g);
        for (int n = 1; n <= 9; ++n) {
            QDomElement k = doc.createElement(QStringLiteral("Num%1").arg(n));
            const auto attributes = keys.value(QStringLiteral("%1/Num%2").arg(grid).arg(n));
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
                k.setAttribute(it.key(), it.value());
            g.appendChild(k);
        }
    }
    return doc.toByteArray(1);
}

// The document in a configuration file (empty when it cannot be read).
inline QDomDocument readDocument(const QString &path)
{
    QDomDocument doc;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// A key's element: grid "KeypadMain" or "KeypadNumber", key 1 to 9.
inline QDomElement keyElement(const QDomDocument &doc, const QString &grid, int n)
{
    return doc.documentElement().firstChildElement(grid).firstChildElement(QStringLiteral("Num%1").arg(n));
}

inline QString keyAttribute(const QDomDocument &doc, const QString &grid, int n, const QString &name)
{
    return keyElement(doc, grid, n).attribute(name);
}

// The same, read from the file.
inline QString keyAttribute(const QString &config, const QString &grid, int n, const QString &name)
{
    return keyAttribute(readDocument(config), grid, n, name);
}

// An executable shell script at path that appends one line to marker each
// time it runs: the words of `line` as the shell expands them ("$@": its
// arguments, "$0": its own path).
inline QString writeMarkerScript(const QString &path, const QString &marker, const QByteArray &line = "\"$@\"")
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\necho " + line + " >> '" + marker.toLocal8Bit() + "'\n");
    f.close();
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// How many launches a marker file has noted.
inline int markerLines(const QString &marker)
{
    QFile f(marker);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count('\n');
}
