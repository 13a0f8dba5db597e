#include "system/FreedMemory.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const long kPage = sysconf(_SC_PAGESIZE);
constexpr int kPages = 64;

// How many pages of the range are in memory, from /proc/self/pagemap.
int residentPages(const void *start, size_t length)
{
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return -1;
    std::vector<uint64_t> entries(length / size_t(kPage));
    const off_t at = off_t(reinterpret_cast<uintptr_t>(start) / uintptr_t(kPage) * sizeof(uint64_t));
    const ssize_t size = ssize_t(entries.size() * sizeof(uint64_t));
    const bool read = pread(pagemap, entries.data(), size_t(size), at) == size;
    close(pagemap);
    if (!read)
        return -1;
    int resident = 0;
    for (const uint64_t entry : entries)
        resident += (entry >> 63) & 1;
    return resident;
}

// Every byte of page n of the file holds n.
QByteArray fileBytes()
{
    QByteArray bytes;
    for (int page = 0; page < kPages; ++page)
        bytes.append(QByteArray(int(kPage), char(page)));
    return bytes;
}

// Reads every page, so that all of them are in memory.
void touchAll(const char *data)
{
    const volatile char *pages = data;
    for (int page = 0; page < kPages; ++page)
        (void)pages[page * kPage];
}

struct Mapping {
    char *data = nullptr;
    size_t length = 0;
    ~Mapping()
    {
        if (data)
            munmap(data, length);
    }
};

// The first read-only mapping of this test's own executable, offset 0 (its
// headers and constants; the file is code, mapped executable as well).
bool ownReadOnlyPart(void **start, size_t *length)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toLocal8Bit();
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "r--p" && fields[2].toULongLong(nullptr, 16) == 0 && fields[5] == self) {
            const QList<QByteArray> range = fields[0].split('-');
            const uintptr_t from = range[0].toULongLong(nullptr, 16);
            *start = reinterpret_cast<void *>(from);
            *length = range[1].toULongLong(nullptr, 16) - from;
            return true;
        }
    }
    return false;
}

// The executable mappings of the library whose file name starts with the
// name: their start and length.
QVector<QPair<void *, size_t>> libraryCode(const QByteArray &name)
{
    QVector<QPair<void *, size_t>> code;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return code;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "r-xp" && fields[5].mid(fields[5].lastIndexOf('/') + 1).startsWith(name)) {
            const QList<QByteArray> range = fields[0].split('-');
            const uintptr_t from = range[0].toULongLong(nullptr, 16);
            code.append({reinterpret_cast<void *>(from), size_t(range[1].toULongLong(nullptr, 16) - from)});
        }
    }
    return code;
}

int residentCode(const QVector<QPair<void *, size_t>> &code)
{
    int resident = 0;
    for (const auto &part : code)
        resident += residentPages(part.first, part.second);
    return resident;
}

// Writes fileBytes() to a new file at `path` and maps it privately with
// `protection`; false when any step fails.
bool mapNewFile(const QString &path, int protection, Mapping *mapping)
{
    QFile file(path);
    const QByteArray bytes = fileBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    mapping->length = size_t(bytes.size());
    void *at = mmap(nullptr, mapping->length, protection, MAP_PRIVATE, fd, 0);
    close(fd);
    if (at == MAP_FAILED)
        return false;
    mapping->data = static_cast<char *>(at);
    return true;
}

// Reads a document with the XML library, running its code.
bool readsXml()
{
    QDomDocument document;
    return document.setContent(QByteArrayLiteral("<Application><System startupFlag=\"1\"/></Application>")) &&
           document.documentElement().firstChildElement().attribute(QStringLiteral("startupFlag")) == QLatin1String("1");
}

} // namespace

// What releaseStartUpPages() lets go of: the pages of a data file that come
// back as they were, and nothing whose pages hold more than the file does.
class TestFreedMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanPagesOfADataFileGoAndComeBackTheSame()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Mapping mapping;
        QVERIFY(mapNewFile(dir.filePath(QStringLiteral("face.bin")), PROT_READ, &mapping));
        const QByteArray bytes = fileBytes();
        touchAll(mapping.data);
        QCOMPARE(residentPages(mapping.data, mapping.length), kPages);

        releaseStartUpPages({});
        QCOMPARE(residentPages(mapping.data, mapping.length), 0);
        QVERIFY(QByteArray::fromRawData(mapping.data, int(mapping.length)) == bytes);
    }

    void pagesThatAreNotTheFilesOwnStay_data()
    {
        QTest::addColumn<bool>("copied");
        // A page written in a private mapping, made read-only since: the
        // file does not hold what it holds.
        QTest::newRow("page copied on write") << true;
        // A program's or library's read-only part: code, in use.
        QTest::newRow("read-only part of an executable") << false;
    }

    void pagesThatAreNotTheFilesOwnStay()
    {
        QFETCH(bool, copied);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Mapping mapping;
        void *start = nullptr;
        size_t length = 0;
        if (copied) {
            QVERIFY(mapNewFile(dir.filePath(QStringLiteral("cache.bin")), PROT_READ | PROT_WRITE, &mapping));
            touchAll(mapping.data);
            mapping.data[kPage] = 'x';
            QCOMPARE(mprotect(mapping.data, mapping.length, PROT_READ), 0);
            start = mapping.data;
            length = mapping.length;
        } else {
            QVERIFY(ownReadOnlyPart(&start, &length));
        }
        const int resident = residentPages(start, length);
        QVERIFY(resident > 0);

        releaseStartUpPages({});
        QCOMPARE(residentPages(start, length), resident);
        if (copied) {
            QCOMPARE(mapping.data[kPage], 'x');
            QCOMPARE(mapping.data[2 * kPage], char(2));
        }
    }

    void codeOfTheLibrariesNamedGoesAndRunsAgain_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<bool>("released");
        QTest::newRow("the library named") << QByteArray("libQt5Xml.so") << true;
        QTest::newRow("another library named") << QByteArray("libjpeg.so") << false;
    }

    void codeOfTheLibrariesNamedGoesAndRunsAgain()
    {
        QFETCH(QByteArray, named);
        QFETCH(bool, released);
        QVERIFY(readsXml());
        const auto code = libraryCode("libQt5Xml.so");
        QVERIFY(!code.isEmpty());
        const int resident = residentCode(code);
        QVERIFY(resident > 0);

        releaseStartUpPages({named.constData()});
        const int left = residentCode(code);
        if (released)
            QCOMPARE(left, 0);
        else
            QCOMPARE(left, resident);
        QVERIFY(readsXml());
    }
};

QTEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
