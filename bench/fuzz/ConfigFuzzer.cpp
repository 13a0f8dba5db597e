// libFuzzer target: the input becomes the configuration file, then the
// start-up check and a few accesses run on it as the program would.

#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The folder is made, and the message handler installed, on the first call only; later inputs in
// the same process share both. The object is never deleted, so its destructor does not run at
// exit.
QTemporaryDir &folder()
{
    static QTemporaryDir *dir = [] {
        qInstallMessageHandler(quiet);
        return new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pellora-fuzz-XXXXXX"));
    }();
    return *dir;
}

// Empties the folder before writing, since a config.broken-* file left by the previous input would
// be compared with this one and fail keptAsideIntact. Hidden and system entries go too; subfolders
// stay.
void startWith(const QString &path, const QByteArray &content)
{
    QDir dir(folder().path());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// After the start-up check the file must hold the whole layout.
bool layoutComplete(const QString &path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(file.readAll()))
        return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Application"))
        return false;
    // firstChildElement on a null element gives null again, so this one test also catches a
    // missing System.
    if (root.firstChildElement(QStringLiteral("System")).firstChildElement(QStringLiteral("Window")).isNull())
        return false;
    const QDomElement interpreters = root.firstChildElement(QStringLiteral("ScriptInterpreter"));
    if (interpreters.firstChildElement(QStringLiteral("Python")).isNull()
        || interpreters.firstChildElement(QStringLiteral("Cmd")).isNull())
        return false;
    // Needs 18 elements, Num1 to Num9 in both grids; a missing grid already fails at Num1.
    for (const char *grid : {"KeypadMain", "KeypadNumber"}) {
        const QDomElement keys = root.firstChildElement(QLatin1String(grid));
        for (int n = 1; n <= 9; ++n)
            if (keys.firstChildElement(QStringLiteral("Num%1").arg(n)).isNull())
                return false;
    }
    return true;
}

// A file kept aside must hold exactly what the damaged file held.
bool keptAsideIntact(const QByteArray &input)
{
    // With no config.broken-* file the loop does not run and the result is true: a copy is not
    // demanded, only that any copy equals the input byte for byte.
    QDir dir(folder().path());
    for (const QString &name : dir.entryList({QStringLiteral("config.broken-*")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != input)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = folder().filePath(QStringLiteral("config"));
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));

    // The raw file as an access in a running program meets it.
    startWith(path, input);
    {
        // The path names the innermost element first: Num1 inside KeypadMain. The block destroys
        // the helper before the folder is checked.
        QtXMLHelper helper(path, {QStringLiteral("Num1"), QStringLiteral("KeypadMain")});
        helper.nodeAttribute(QStringLiteral("fullFilePath"));
        // The cut is by bytes, so a three-byte character starting at offset 62 loses its last
        // byte, and fromUtf8 puts a replacement character there.
        helper.setNodeAttribute(QStringLiteral("alias"), QString::fromUtf8(input.left(64)));
    }
    // The trap kills the process, which libFuzzer records as a crash with this input. The layout
    // is not checked here, as the start-up check has not run yet.
    if (!keptAsideIntact(input))
        __builtin_trap();

    // The start-up check, then what the program does with the file.
    startWith(path, input);
    // Must come before prepareConfigAtStartup, which is given no path.
    setConfigFilePathOverride(path);
    prepareConfigAtStartup();
    if (!layoutComplete(path) || !keptAsideIntact(input))
        __builtin_trap();
    QtXMLHelper(path, {QStringLiteral("Window"), QStringLiteral("System")})
        .setNodeAttribute(QStringLiteral("x"), 10)
        .setNodeAttribute(QStringLiteral("width"), 640.5);
    const QString target = QString::fromUtf8(input.left(256));
    QtXMLHelper(path, keyElementPath(true, 5)).setNodeAttribute(QStringLiteral("fullFilePath"), target);
    QtXMLHelper(path, {QStringLiteral("Application")}).appendChildNode(QStringLiteral("Extra"));
    QtXMLHelper(path, keyElementPath(true, 5)).nodeAttribute(QStringLiteral("fullFilePath"));
    // The accesses above must leave the layout whole, whatever text the input put into the
    // attribute.
    if (!layoutComplete(path))
        __builtin_trap();
    setConfigFilePathOverride(QString());
    return 0;
}
