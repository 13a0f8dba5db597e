#include "store/ConfigDocument.h"

#include "store/ConfigFile.h"
#include "system/Log.h"
#include "store/QtXMLHelper.h"
#include "store/QtXMLHelper_p.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QVector>

namespace {

QString &pathOverride()
{
    static QString path;
    return path;
}

// One element of the document's layout, with its children in document order.
struct LayoutElement
{
    QString name;
    QVector<LayoutElement> children;
};

QVector<LayoutElement> keyElements()
{
    QVector<LayoutElement> keys;
    for (int number = 1; number <= 9; ++number)
        keys.append({QStringLiteral("Num%1").arg(number), {}});
    return keys;
}

// The children of the root `Application`.
const QVector<LayoutElement> &layout()
{
    static const QVector<LayoutElement> elements = {
        {QStringLiteral("System"), {{QStringLiteral("Window"), {}}}},
        {QStringLiteral("ScriptInterpreter"), {{QStringLiteral("Python"), {}}, {QStringLiteral("Cmd"), {}}}},
        {QStringLiteral("KeypadMain"), keyElements()},
        {QStringLiteral("KeypadNumber"), keyElements()},
    };
    return elements;
}

// Adds the layout's elements that the parent lacks, each after the layout
// siblings before it (or, for a first one, before the layout siblings after
// it); whatever else the parent holds stays where it is.
void addMissing(QDomDocument &document, QDomElement parent, const QVector<LayoutElement> &wanted,
                const QString &prefix, QStringList *added)
{
    for (int i = 0; i < wanted.size(); ++i) {
        QDomElement element = parent.firstChildElement(wanted.at(i).name);
        if (element.isNull()) {
            element = document.createElement(wanted.at(i).name);
            if (i > 0) {
                // Present already or added just before.
                parent.insertAfter(element, parent.firstChildElement(wanted.at(i - 1).name));
            } else {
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
        addMissing(document, element, wanted.at(i).children, prefix + wanted.at(i).name + QLatin1Char('/'), added);
    }
}

} // namespace

QString configFilePath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    // Decided once: the folder does not become writable while the program runs.
    static const QString path = [] {
        const QString chosen = ConfigFile::locate(
            QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        LOG_INFO("configuration file: %s", qUtf8Printable(chosen));
        return chosen;
    }();
    return path;
}

void setConfigFilePathOverride(const QString &path)
{
    pathOverride() = path;
}

void writeDefaultConfig()
{
    const QString path = configFilePath();
    QFile::remove(path);
    QtXMLHelper(path, {QStringLiteral("Application")}).setNodeAttribute(QStringLiteral("Version"), QStringLiteral("1.0.0"));
    QtXMLHelper(path, {QStringLiteral("Application")})
        .appendChildNode(QStringLiteral("System"))
        .appendChildNode(QStringLiteral("ScriptInterpreter"))
        .appendChildNode(QStringLiteral("KeypadMain"))
        .appendChildNode(QStringLiteral("KeypadNumber"));
    QtXMLHelper(path, {QStringLiteral("System")})
        .appendChildNode(QStringLiteral("Window"))
        .setNodeAttribute(QStringLiteral("firstReadMe"), 1)
        .setNodeAttribute(QStringLiteral("startupFlag"), 1)
        .setNodeAttribute(QStringLiteral("hideKeyboardFlag"), 0);
    QtXMLHelper(path, {QStringLiteral("ScriptInterpreter")})
        .appendChildNode(QStringLiteral("Python"))
        .appendChildNode(QStringLiteral("Cmd"));
    for (const QString &grid : {QStringLiteral("KeypadMain"), QStringLiteral("KeypadNumber")}) {
        QtXMLHelper keys(path, {grid});
        for (int number = 1; number <= 9; ++number)
            keys.appendChildNode(QStringLiteral("Num%1").arg(number));
    }
}

void prepareConfigAtStartup()
{
    const QString path = configFilePath();
    const QFileInfo info(path);
    if (!info.exists()) {
        LOG_INFO("no configuration file, writing the default document: %s", qUtf8Printable(path));
        writeDefaultConfig();
        return;
    }
    if (!info.isFile()) {
        LOG_ERROR("the configuration file is not a regular file, leaving it untouched: %s", qUtf8Printable(path));
        return;
    }
    QDomDocument document;
    QString problem;
    {
        QMutexLocker locker(&QtXMLHelperPrivate::fileLock);
        QByteArray bytes;
        QString error;
        if (!ConfigFile::read(path, &bytes, &error)) {
            problem = QStringLiteral("it cannot be read: %1").arg(error);
        } else if (bytes.isEmpty()) {
            // Nothing in it to keep.
        } else if (!ConfigFile::parse(bytes, &document, &error)) {
            problem = error;
        } else if (document.documentElement().tagName() != QLatin1String("Application")) {
            problem = QStringLiteral("its root element is %1").arg(document.documentElement().tagName());
        }
        if (!problem.isEmpty()) {
            LOG_ERROR("the configuration file cannot be used: %s: %s", qUtf8Printable(path), qUtf8Printable(problem));
            const QString kept = ConfigFile::keepAside(path, &error);
            if (kept.isEmpty()) {
                LOG_ERROR("failed to keep the configuration file aside, leaving it untouched: %s", qUtf8Printable(error));
                return;
            }
            LOG_ERROR("damaged configuration file kept as: %s", qUtf8Printable(kept));
        }
    }
    if (!problem.isEmpty() || document.isNull()) {
        if (problem.isEmpty())
            LOG_INFO("empty configuration file, writing the default document: %s", qUtf8Printable(path));
        writeDefaultConfig();
        return;
    }

    QDomElement root = document.documentElement();
    QStringList added;
    if (root.firstChildElement().isNull() && !root.hasAttribute(QStringLiteral("Version"))) {
        root.setAttribute(QStringLiteral("Version"), QStringLiteral("1.0.0"));
        added << QStringLiteral("Version");
    }
    addMissing(document, root, layout(), QString(), &added);
    if (added.isEmpty())
        return;

    QMutexLocker locker(&QtXMLHelperPrivate::fileLock);
    QString error;
    if (!ConfigFile::write(path, document.toByteArray(1), &error)) {
        LOG_ERROR("failed to write xml file: %s", qUtf8Printable(path));
        LOG_ERROR("%s", qUtf8Printable(error));
        return;
    }
    LOG_INFO("configuration repaired, added: %s", qUtf8Printable(added.join(QLatin1String(", "))));
}

QStringList keyElementPath(bool isKeypad, int number)
{
    return {QStringLiteral("Num%1").arg(number), isKeypad ? QStringLiteral("KeypadNumber") : QStringLiteral("KeypadMain")};
}
