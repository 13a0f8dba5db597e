#include "store/ConfigFile.h"

#include "store/SystemCodePage.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>

#include <cerrno>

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

// The '>' that ends a document type declaration whose name starts at `from`:
// the first one outside quoted literals and the internal subset's brackets.
// -1 when there is none.
int doctypeEnd(const QString &text, int from)
{
    QChar quote;
    bool inSubset = false;
    for (int i = from; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
        } else if (ch == QLatin1Char('[')) {
            inSubset = true;
        } else if (ch == QLatin1Char(']')) {
            inSubset = false;
        } else if (ch == QLatin1Char('>') && !inSubset) {
            return i;
        }
    }
    return -1;
}

// Walks the markup the way the parser will and stops at entity declarations
// (their expansion can build any depth or size) or at nesting deeper than
// the limit. It only has to be exact for well-formed text: on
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
            } else if (text.midRef(i, 8) == QLatin1String("!DOCTYPE")) {
                // A type declaration that only names the root is harmless; one
                // that declares entities is refused.
                const int end = doctypeEnd(text, i + 8);
                if (text.midRef(i, (end < 0 ? n : end) - i).contains(QLatin1String("<!ENTITY"))) {
                    *problem = QStringLiteral("its document type declaration declares entities");
                    return false;
                }
                if (end < 0)
                    break;
                i = end + 1;
                continue;
            } else {
                *problem = QStringLiteral("it holds a markup declaration outside a document type declaration");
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

bool isUtf8(const QString &encoding)
{
    return encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
        || encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

// The states keep the codec from taking or adding a byte order mark. Some
// codecs put a replacement character for bytes they cannot decode without
// counting them: what does not encode back to the same bytes did not decode.
bool decodeExactly(QTextCodec *codec, const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    return state.invalidChars == 0 && state.remainingChars == 0
        && codec->fromUnicode(text->constData(), text->size(), &back) == bytes;
}

// Decodes the bytes as XML says: a byte order mark decides; without one the
// declaration, read in the ASCII its first line must be written in, names the
// encoding; without either it is UTF-8. Text that is not UTF-8 where UTF-8 is
// expected is tried in the system's code page. The encoding used goes to
// `encoding`.
bool decode(const QByteArray &bytes, QString *text, QString *encoding, QString *problem)
{
    struct Mark {
        const char *bytes;
        int size;
        int mib;
        const char *name;
    };
    // UTF-32 before UTF-16: FF FE 00 00 begins with FF FE.
    static const Mark marks[] = {
        {"\xEF\xBB\xBF", 3, 106, "UTF-8"},          {"\xFF\xFE\x00\x00", 4, 1019, "UTF-32LE"},
        {"\x00\x00\xFE\xFF", 4, 1018, "UTF-32BE"}, {"\xFF\xFE", 2, 1014, "UTF-16LE"},
        {"\xFE\xFF", 2, 1013, "UTF-16BE"},
    };
    QTextCodec *codec = nullptr;
    int skip = 0;
    for (const Mark &mark : marks) {
        if (bytes.startsWith(QByteArray::fromRawData(mark.bytes, mark.size))) {
            codec = QTextCodec::codecForMib(mark.mib);
            skip = mark.size;
            *encoding = QLatin1String(mark.name);
            break;
        }
    }
    if (!codec) {
        const QString declared = declaredEncoding(QString::fromLatin1(bytes.left(200)));
        *encoding = declared.isEmpty() ? QStringLiteral("UTF-8") : declared;
        codec = isUtf8(*encoding) ? QTextCodec::codecForMib(106) : QTextCodec::codecForName(encoding->toLatin1());
        if (!codec) {
            *problem = QStringLiteral("the file declares the encoding %1, which cannot be read").arg(*encoding);
            return false;
        }
    }
    if (decodeExactly(codec, bytes.mid(skip), text))
        return true;
    // Saved as "ANSI" by an editor that left the declaration alone: the
    // system's code page is what it was written in.
    if (skip == 0 && codec->mibEnum() == 106) {
        QTextCodec *ansi = SystemCodePage::instance()->codec();
        if (ansi && ansi->mibEnum() != 106 && decodeExactly(ansi, bytes, text)) {
            *encoding = QString::fromLatin1(ansi->name());
            return true;
        }
    }
    *problem = QStringLiteral("the file is not %1 text").arg(*encoding);
    return false;
}

// The document is written as UTF-8 whatever it was read from, and the
// writer takes the encoding its declaration names: a declaration that names
// another one says UTF-8 from now on.
void declareUtf8(QDomDocument *document)
{
    const QDomNode first = document->firstChild();
    if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml"))
        return;
    QDomProcessingInstruction declaration = first.toProcessingInstruction();
    const QString encoding = declaredEncoding(QStringLiteral("<?xml ") + declaration.data() + QStringLiteral("?>"));
    if (!encoding.isEmpty() && !isUtf8(encoding))
        declaration.setData(QStringLiteral("version='1.0' encoding='UTF-8'"));
}

QString errnoName(int value)
{
    // The values a file operation meets, named as the C library names them.
    static const struct {
        int value;
        const char *name;
    } names[] = {
        {EACCES, "EACCES"}, {EPERM, "EPERM"},   {EMFILE, "EMFILE"},           {ENFILE, "ENFILE"},
        {EIO, "EIO"},       {ENOENT, "ENOENT"}, {ENOTDIR, "ENOTDIR"},         {EISDIR, "EISDIR"},
        {ENOSPC, "ENOSPC"}, {EROFS, "EROFS"},   {ENAMETOOLONG, "ENAMETOOLONG"}, {ELOOP, "ELOOP"},
        {ENOMEM, "ENOMEM"}, {EINTR, "EINTR"},   {EAGAIN, "EAGAIN"},           {EBUSY, "EBUSY"},
        {EFBIG, "EFBIG"},   {EEXIST, "EEXIST"}, {EINVAL, "EINVAL"},           {ENXIO, "ENXIO"},
    };
    for (const auto &entry : names)
        if (entry.value == value)
            return QLatin1String(entry.name);
    return QStringLiteral("errno %1").arg(value);
}

} // namespace

QString ConfigFile::describeError(const QString &text, int errnoValue)
{
    if (errnoValue == 0)
        return text;
    return QStringLiteral("%1 (%2)").arg(text, errnoName(errnoValue));
}

bool ConfigFile::read(const QString &path, QByteArray *bytes, QString *error)
{
    // Opening a pipe or a device could block for ever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    // Qt keeps the text of the system's error; the value names it.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = describeError(file.errorString(), errno);
        return false;
    }
    errno = 0;
    *bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = describeError(file.errorString(), errno);
        return false;
    }
    return true;
}

bool ConfigFile::parse(const QByteArray &bytes, QDomDocument *document, QString *reason, QString *readAs)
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

    // Decoded here, not by the parser: it would guess (UTF-16 without a byte
    // order mark) or silently replace bytes that do not decode, and the next
    // save would make that final.
    QString text;
    QString encoding;
    QString problem;
    if (!decode(bytes, &text, &encoding, &problem))
        return refuse(problem);

    if (!checkMarkup(text, &problem))
        return refuse(problem);

    QDomDocument parsed;
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(text, false, &message, &line, &column))
        return refuse(QStringLiteral("not well-formed XML (line %1, column %2): %3").arg(line).arg(column).arg(message));
    declareUtf8(&parsed);
    if (document)
        *document = parsed;
    if (readAs)
        *readAs = encoding;
    return true;
}

bool ConfigFile::write(const QString &path, const QByteArray &bytes, QString *error, QDomDocument *written)
{
    QString reason;
    if (!parse(bytes, written, &reason)) {
        *error = QStringLiteral("the new document would not read back: %1").arg(reason);
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        *error = describeError(file.errorString(), errno);
        return false;
    }
    // Qt 5's commit() misses an error that comes up when it flushes the
    // buffer itself (a full disk) and renames the cut file over the old one:
    // flush here and give up on any short write. An uncommitted QSaveFile
    // removes its new file and the old one stays.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        *error = describeError(file.errorString(), errno);
        file.cancelWriting();
        return false;
    }
    // Syncs the new file and renames it over the old one.
    errno = 0;
    if (!file.commit()) {
        *error = describeError(file.errorString(), errno);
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

bool ConfigFile::isWritableFile(const QString &path)
{
    // Asked, not tried: opening it for writing would tell a program that
    // watches it that it was written.
    const QFileInfo info(path);
    return !info.exists() || info.isWritable();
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
    const QString beside = applicationDir + QLatin1String("/config");
    if ((isWritableFolder(applicationDir) && isWritableFile(beside)) || fallbackDir.isEmpty())
        return beside;
    const QString perUser = fallbackDir + QLatin1String("/config");
    if (QFileInfo::exists(perUser))
        return perUser;
    if (QFileInfo::exists(beside))
        return beside;
    QDir().mkpath(fallbackDir);
    return perUser;
}
