/*
 * Exports the keys of a configuration as a small XML document and reads them back on another
 * machine. Writing copies each key's attributes and adds a home-relative twin for each value that
 * lies under the home folder. Reading checks the file step by step, then uses each twin to repair
 * a path that does not exist here and drops the twins from the result. Both directions go through
 * KeyLayout, so they find the keys by the same paths.
 */
#include "store/LayoutFile.h"

#include "store/ConfigFile.h"
#include "store/ConfigSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString underHome(const QString &value, const QString &home)
{
    // The closing slash keeps a neighbour out: with home /home/me, /home/me/bin/a.sh gives
    // bin/a.sh, while /home/merry/a.sh gives nothing. An empty home would leave a lone slash that
    // starts every absolute path, hence the size test; the home folder itself has no relative part
    // and gives nothing either.
    const QString prefix = QDir::cleanPath(QDir::fromNativeSeparators(home)) + QLatin1Char('/');
    const QString path = QDir::fromNativeSeparators(value);
    if (prefix.size() <= 1 || !path.startsWith(prefix, Qt::CaseSensitive) || path.size() == prefix.size())
        return QString();
    return path.mid(prefix.size());
}

} // namespace

QByteArray LayoutFile::write(const QDomDocument &configuration, const QString &home)
{
    QDomDocument out;
    out.appendChild(
        out.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = out.createElement(ConfigSchema::rootName());
    const QDomElement sourceRoot = configuration.documentElement();
    root.setAttribute(ConfigSchema::Attribute::version(),
                      sourceRoot.attribute(ConfigSchema::Attribute::version(), QStringLiteral("1.0.0")));
    out.appendChild(root);
    const KeyLayout keys = KeyLayout::keysOf(configuration);
    for (const bool keypad : {false, true}) {
        // Paths are leaf first, so entry 1 is the key's parent, the grid; any number would give
        // the same name as long as the keys of a grid share it.
        const QString grid = ConfigSchema::keyPath(keypad, 1).value(1);
        QDomElement gridElement = out.createElement(grid);
        root.appendChild(gridElement);
        for (int number = 1; number <= 9; ++number) {
            const QStringList path = ConfigSchema::keyPath(keypad, number);
            QDomElement key = out.createElement(path.first());
            // Appended before the lookup, so a key the configuration lacks is still written, as an
            // element without attributes.
            gridElement.appendChild(key);
            const KeyLayout::Element *element = keys.find(path);
            if (!element)
                continue;
            for (const auto &attribute : element->attributes) {
                key.setAttribute(attribute.first, attribute.second);
                // Every attribute is tried, not only the target, so a working folder under home
                // travels as well. An attribute that already carries the suffix gets no second
                // one.
                const QString relative = underHome(attribute.second, home);
                if (!relative.isEmpty() && !attribute.first.endsWith(inHomeSuffix()))
                    key.setAttribute(attribute.first + inHomeSuffix(), relative);
            }
        }
    }
    return out.toByteArray(1);
}

// `keys` is assigned only on success and `reason` only on failure, so the caller's layout survives
// a file that is turned down.
bool LayoutFile::read(const QString &path, const QString &home, KeyLayout *keys, QString *reason)
{
    QByteArray bytes;
    QString error;
    if (!ConfigFile::read(path, &bytes, &error)) {
        *reason = QCoreApplication::translate("LayoutFile", "文件无法读取：%1").arg(error);
        return false;
    }
    if (bytes.size() > ConfigFile::maxFileSize) {
        *reason = QCoreApplication::translate("LayoutFile", "文件太大，不是布局文件。");
        return false;
    }
    QDomDocument document;
    // An empty file is caught before the parser runs, so `error` holds no parser text then and the
    // message names the emptiness itself.
    if (bytes.trimmed().isEmpty() || !ConfigFile::parse(bytes, &document, &error)) {
        *reason = QCoreApplication::translate("LayoutFile", "文件已损坏，不是完整的 XML：%1")
                      .arg(bytes.trimmed().isEmpty() ? QCoreApplication::translate("LayoutFile", "文件是空的")
                                                     : error);
        return false;
    }
    const QDomElement root = document.documentElement();
    // One grid is enough; keys the file does not have are simply absent from the result.
    const bool hasGrid = !root.firstChildElement(ConfigSchema::keyPath(false, 1).value(1)).isNull()
        || !root.firstChildElement(ConfigSchema::keyPath(true, 1).value(1)).isNull();
    if (root.tagName() != ConfigSchema::rootName() || !hasGrid) {
        *reason = QCoreApplication::translate("LayoutFile", "这个文件不是 Pellora 的布局或配置文件（根元素是 %1）。")
                      .arg(root.tagName());
        return false;
    }

    KeyLayout read = KeyLayout::keysOf(document);
    for (KeyLayout::Element &element : read.elements) {
        // Collected in a second list because the lookup of a twin needs the element's full
        // attributes until the loop is done.
        ConfigStore::Attributes kept;
        for (const auto &attribute : qAsConst(element.attributes)) {
            if (attribute.first.endsWith(inHomeSuffix()))
                continue;
            QString value = attribute.second;
            // Example: value /home/a/x.sh with twin x.sh, read with home /home/b, becomes
            // /home/b/x.sh if /home/a/x.sh is not here. A value that exists is kept even when it
            // has a twin.
            const QString relative = KeyLayout::attribute(element.attributes, attribute.first + inHomeSuffix());
            // Not here as it was: this home's copy, which a sync may still
            // bring (the key shows it missing until then).
            if (!relative.isEmpty() && !QFileInfo::exists(value))
                value = QDir::cleanPath(QDir(home).filePath(relative));
            kept.append({attribute.first, value});
        }
        element.attributes = kept;
    }
    *keys = read;
    return true;
}
