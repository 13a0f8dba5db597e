#include "store/ConfigFile.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>

namespace {

// The encoding named by the XML declaration, or an empty text when there is
// no declaration or it names none.
QString declaredEncoding(const QString &text)
{
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6 || !text.at(5).isSpace())
        return QString();
    const int end = text.indexOf(QLatin1String("?>"));
    const QString declaration = text.left(end < 0 ? 200 : end);
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*([\"'])(.*?)\\1"));
    const QRegularExpressionMatch match = encoding.match(declaration);
    return match.hasMatch() ? match.captured(2) : QString();
}

// Walks the markup the way the parser will and stops at a document type
// declaration (entity expansion can build any depth or size) or at nesting
// deeper than the limit. It only has to be exact for well-formed text: on
// anything else the parser gives up at the first error.
bool checkMarkup(const QString &text, QString *problem)
{
    const int n = text.size();
    int depth = 0;
    int i = 0;
    while (i < n) {
        i = text.indexOf(QLatin1Char('<'), i);
        if (i < 0 || ++i >= n)
            break;
        const QChar c = text.at(i);
        if (c == QLatin1Char('/')) {
            if (depth > 0)
                --depth;
            i = text.indexOf(QLatin1Char('>'), i);
            if (i < 0)
                break;
            ++i;
            continue;
        }
        if (c == QLatin1Char('?')) {
            i = text.indexOf(QLatin1String("?>"), i);
            if (i < 0)
                break;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('!')) {
            if (text.midRef(i, 3) == QLatin1String("!--")) {
                i = text.indexOf(QLatin1String("-->"), i + 3);
            } else if (text.midRef(i, 8) == QLatin1String("![CDATA[")) {
                i = text.indexOf(QLatin1String("]]>"), i + 8);
            } else {
                *problem = QStringLiteral("it holds a document type declaration");
                return false;
            }
            if (i < 0)
                break;
            i += 3;
            continue;
        }
        // A start tag: it ends at the first '>' outside a quoted value.
        if (++depth > ConfigFile::maxNesting) {
            *problem = QStringLiteral("elements are nested deeper than %1 levels").arg(ConfigFile::maxNesting);
            return false;
        }
        QChar quote;
        for (; i < n; ++i) {
            const QChar ch = text.at(i);
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
                quote = ch;
            } else if (ch == QLatin1Char('>')) {
                if (text.at(i - 1) == QLatin1Char('/'))
                    --depth;
                ++i;
                break;
            }
        }
    }
    return true;
}

} // namespace

bool ConfigFile::read(const QString &path, QByteArray *bytes, QString *error)
{
    // Opening a pipe or a device could block for ever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool ConfigFile::parse(const QByteArray &bytes, QDomDocument *document, QString *reason)
{
    if (document)
        *document = QDomDocument();
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (bytes.isEmpty())
        return refuse(QStringLiteral("the file is empty"));
    if (bytes.size() > maxFileSize)
        return refuse(QStringLiteral("the file is larger than %1 bytes").arg(maxFileSize));

    // The file is written as UTF-8 and nothing else is read: the parser would
    // otherwise guess (UTF-16 without a byte order mark) or silently replace
    // bytes that are not UTF-8, and the next save would make that final.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData() + (bom ? 3 : 0),
                                                                 bytes.size() - (bom ? 3 : 0), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return refuse(QStringLiteral("the file is not UTF-8 text"));
    const QString encoding = declaredEncoding(text);
    if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("the file declares the encoding %1").arg(encoding));

    QString problem;
    if (!checkMarkup(text, &problem))
        return refuse(problem);

    QDomDocument parsed;
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(text, false, &message, &line, &column))
        return refuse(QStringLiteral("not well-formed XML (line %1, column %2): %3").arg(line).arg(column).arg(message));
    if (document)
        *document = parsed;
    return true;
}

bool ConfigFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    if (!parse(bytes, nullptr, &reason)) {
        *error = QStringLiteral("the new document would not read back: %1").arg(reason);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // Qt 5's commit() misses an error that comes up when it flushes the
    // buffer itself (a full disk) and renames the cut file over the old one:
    // flush here and give up on any short write. An uncommitted QSaveFile
    // removes its new file and the old one stays.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // Syncs the new file and renames it over the old one.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString ConfigFile::keepAside(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const QString base = info.absolutePath() + QLatin1Char('/') + info.fileName() + QLatin1String(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = base;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile file(path);
    if (!file.rename(target)) {
        *error = file.errorString();
        return QString();
    }
    return target;
}

bool ConfigFile::isWritableFolder(const QString &dirPath)
{
    if (dirPath.isEmpty())
        return false;
    QTemporaryFile probe(QDir(dirPath).filePath(QStringLiteral("config-write-test-XXXXXX")));
    return probe.open();
}

QString ConfigFile::locate(const QString &applicationDir, const QString &fallbackDir)
{
    if (isWritableFolder(applicationDir) || fallbackDir.isEmpty())
        return applicationDir + QLatin1String("/config");
    QDir().mkpath(fallbackDir);
    return fallbackDir + QLatin1String("/config");
}
