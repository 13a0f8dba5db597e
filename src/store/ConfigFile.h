#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// The file side of the configuration store, shared by QtXMLHelper and the
// start-up check: what a file must be before the DOM parser sees it, the
// atomic write, and keeping a damaged file aside instead of deleting it.
class ConfigFile
{
public:
    // The document is a few kilobytes; anything this big is not ours, and
    // parsing it on every access would stall the program.
    static const int maxFileSize = 1024 * 1024;
    // The DOM parser and writer recurse once per level and overflow the
    // stack long before a real document's depth of three.
    static const int maxNesting = 256;

    // Reads the file, at most maxFileSize + 1 bytes (enough to tell that it is
    // too big). False when it cannot be opened or read; the error then names
    // the system's reason (e.g. "Too many open files (EMFILE)").
    static bool read(const QString &path, QByteArray *bytes, QString *error);

    // Parses XML without entity declarations and without deeper nesting than
    // maxNesting (a document type declaration that declares no entity is
    // read). The text is decoded as XML says: by its byte order mark, else by
    // the encoding its declaration names, else as UTF-8; text that is not
    // UTF-8 where UTF-8 is expected is read in the system's code page
    // (SystemCodePage) when it is that code page's text; bytes that do not
    // decode are refused. A document read from another encoding declares
    // UTF-8, the encoding it is written in. On refusal the document is null
    // and the reason says why. The document may be null when only the check
    // is wanted; `readAs`, when given, receives the encoding the text was
    // read in.
    static bool parse(const QByteArray &bytes, QDomDocument *document, QString *reason,
                      QString *readAs = nullptr);

    // Replaces the file with the bytes in one step (a new file beside it,
    // flushed, then renamed over it), so that a crash, a kill or a full disk
    // leaves either the old or the new content. Bytes that would not read back
    // are refused and the file is left as it is. When given, `written`
    // receives the document as a later read of the file would give it.
    static bool write(const QString &path, const QByteArray &bytes, QString *error,
                      QDomDocument *written = nullptr);

    // Renames the file to "<name>.broken-<yyyyMMdd-hhmmss>" beside it, with
    // "-1", "-2", ... added when that name is taken. The new path, or an empty
    // text (and the error) when the file could not be moved.
    static QString keepAside(const QString &path, QString *error);

    // True when a new file can be made in the folder (tried, not guessed from
    // permission bits).
    static bool isWritableFolder(const QString &dirPath);
    // True when the file is absent or this user may write it (a file left
    // read-only, or by another user, is not replaced).
    static bool isWritableFile(const QString &path);

    // The file `config` in the application's folder when that folder and the
    // file there can be written. Otherwise the one in the fallback folder when there is one (a
    // file carried over before), else the application folder's own when there
    // is one (it is read there and carried over at the first change), else
    // the fallback folder's (created).
    static QString locate(const QString &applicationDir, const QString &fallbackDir);

    // "Permission denied (EACCES)": the text and the symbolic name of an
    // errno value; just the text when the value is 0.
    static QString describeError(const QString &text, int errnoValue);
};
