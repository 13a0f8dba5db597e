#include "system/FreedMemory.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Range {
    uintptr_t start;
    uintptr_t end;
};

bool startsWith(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A path of a file on a file system: not a device, not a file removed since
// (an upgraded library), not a System V segment or a memfd (their pages have
// no file to come back from but the segment itself).
bool regularFile(const char *path)
{
    const size_t length = std::strlen(path);
    const char deleted[] = " (deleted)";
    return path[0] == '/' && !startsWith(path, "/dev/") && !startsWith(path, "/SYSV") &&
           !startsWith(path, "/memfd:") &&
           !(length >= sizeof deleted - 1 && std::strcmp(path + length - (sizeof deleted - 1), deleted) == 0);
}

// Whether a VmFlags line names a mapping madvise cannot or must not drop:
// locked, raw page frames, I/O memory, huge pages.
bool untouchableFlags(const char *flags)
{
    for (const char *flag : {" lo", " pf", " io", " ht"}) {
        const char *at = std::strstr(flags, flag);
        if (at && (at[3] == ' ' || at[3] == '\n' || at[3] == '\0'))
            return true;
    }
    return false;
}

// The mappings whose resident pages are all clean pages of a file: mapped
// from a regular file, without write permission, and with not one page
// copied on write (Anonymous: 0, and none of them swapped out: Swap: 0).
// RELRO regions fail that test (they hold the relocated copies), as does code
// a debugger put a breakpoint in.
std::vector<Range> cleanFileMappings()
{
    std::vector<Range> ranges;
    FILE *smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return ranges;
    // The kernel hands out whole records as far as the buffer goes: a few
    // large reads rather than hundreds of 1 kB ones.
    std::vector<char> buffer(size_t(1) << 16);
    std::setvbuf(smaps, buffer.data(), _IOFBF, buffer.size());
    char *line = nullptr;
    size_t capacity = 0;
    Range current{0, 0};
    bool candidate = false;
    long resident = 0;
    long anonymous = -1;
    long swapped = -1;
    while (getline(&line, &capacity, smaps) > 0) {
        uintptr_t start = 0, end = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) == 3 &&
            pathAt > 0) {
            char *path = line + pathAt;
            path[std::strcspn(path, "\n")] = '\0';
            current = Range{start, end};
            candidate = perms[0] == 'r' && perms[1] != 'w' && regularFile(path);
            resident = 0;
            anonymous = -1;
            swapped = -1;
        } else if (std::sscanf(line, "Rss: %ld kB", &resident) == 1) {
        } else if (std::sscanf(line, "Anonymous: %ld kB", &anonymous) == 1) {
        } else if (std::sscanf(line, "Swap: %ld kB", &swapped) == 1) {
        } else if (startsWith(line, "VmFlags:")) {
            // The last line of a mapping's block.
            if (candidate && resident > 0 && anonymous == 0 && swapped == 0 && !untouchableFlags(line + 7))
                ranges.push_back(current);
            candidate = false;
        }
    }
    std::free(line);
    std::fclose(smaps);
    return ranges;
}

// What Windows does to the working set of a program put away in the tray,
// for the pages that cost nothing to bring back: a clean page of a file is
// still in the page cache after the mapping lets go of it, and the next touch
// maps it again (a minor fault, no read from the disk).
//
// Why MADV_DONTNEED is safe on exactly these mappings: after it, madvise(2)
// says, the next access of a page of a file mapping fills it again from the
// up-to-date contents of the file (a private one too: the kernel drops the
// page from the mapping, the page cache keeps the file's page). A page of a
// private mapping that was never written holds exactly what the file holds,
// so nothing changes for the program. A page copied on write would come back
// as the file's bytes without what was written to it, an anonymous one as
// zeros: so no mapping with such a page, no writable mapping (it could gain
// one between the look and the advice), nor the heap, the stack or the
// kernel's [vdso]/[vvar] is ever touched. The list is read and used on the
// GUI thread, the one thread that maps and unmaps files here (plugins, fonts,
// pictures), so a range cannot become something else between the two.
void releaseCleanFilePages()
{
    for (const Range &range : cleanFileMappings())
        madvise(reinterpret_cast<void *>(range.start), range.end - range.start, MADV_DONTNEED);
}

// A bit of a /proc/self/pagemap entry: the page is in memory, swapped out,
// or a page of a file (not an anonymous one: in a private mapping of a file,
// a page copied on write is anonymous).
constexpr uint64_t kPagePresent = uint64_t(1) << 63;
constexpr uint64_t kPageSwapped = uint64_t(1) << 62;
constexpr uint64_t kPageOfFile = uint64_t(1) << 61;

// Whether every page of the range that is in memory is the file's own page,
// and none is swapped out: the test Anonymous: 0 and Swap: 0 of smaps makes,
// for one mapping, without the cost of the whole smaps.
bool onlyFilePages(int pagemap, const Range &range)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    const size_t pages = (range.end - range.start) / size_t(pageSize);
    std::vector<uint64_t> entries(pages);
    const off_t at = off_t(range.start / size_t(pageSize) * sizeof(uint64_t));
    const ssize_t size = ssize_t(pages * sizeof(uint64_t));
    if (pread(pagemap, entries.data(), size_t(size), at) != size)
        return false;
    for (const uint64_t entry : entries) {
        if (entry & kPageSwapped)
            return false;
        if ((entry & kPagePresent) && !(entry & kPageOfFile))
            return false;
    }
    return true;
}

struct FileMapping {
    Range range;
    bool readOnly;
    bool code;
    std::string path;
};

// The mappings of regular files, from /proc/self/maps (cheap, unlike smaps).
// Read before the first paint, so each of its hundreds of lines is taken
// apart by hand rather than by sscanf.
std::vector<FileMapping> fileMappings()
{
    std::vector<FileMapping> mappings;
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return mappings;
    std::vector<char> buffer(size_t(1) << 16);
    std::setvbuf(maps, buffer.data(), _IOFBF, buffer.size());
    char *line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        // start-end perms offset dev inode path
        char *cursor = line;
        const uintptr_t start = std::strtoull(cursor, &cursor, 16);
        if (*cursor != '-')
            continue;
        const uintptr_t end = std::strtoull(cursor + 1, &cursor, 16);
        if (*cursor != ' ' || std::strlen(cursor) < 5)
            continue;
        const char *perms = cursor + 1;
        for (int field = 0; field < 4 && cursor; ++field) {
            cursor = std::strchr(cursor + 1, ' ');
            while (cursor && cursor[1] == ' ')
                ++cursor;
        }
        if (!cursor)
            continue;
        char *path = cursor + 1;
        path[std::strcspn(path, "\n")] = '\0';
        if (regularFile(path))
            mappings.push_back(FileMapping{Range{start, end}, perms[0] == 'r' && perms[1] != 'w', perms[2] == 'x', path});
    }
    std::free(line);
    std::fclose(maps);
    return mappings;
}

// Lets go of the read-only mappings chosen that hold no page copied on write
// nor swapped out. Safe for the reasons given above releaseCleanFilePages():
// only pages that hold exactly what the file holds go.
template<typename Chosen>
void releaseReadOnly(const std::vector<FileMapping> &mappings, Chosen chosen)
{
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return;
    for (const FileMapping &mapping : mappings) {
        if (mapping.readOnly && chosen(mapping) && onlyFilePages(pagemap, mapping.range))
            madvise(reinterpret_cast<void *>(mapping.range.start), mapping.range.end - mapping.range.start,
                    MADV_DONTNEED);
    }
    close(pagemap);
}

} // namespace

void releaseStartUpPages(std::initializer_list<const char *> libraries)
{
    // Data, not code: a file mapped executable somewhere is a library, whose
    // read-only parts are in use with its code; unless it is one of those
    // named.
    const std::vector<FileMapping> mappings = fileMappings();
    std::set<std::string> code;
    for (const FileMapping &mapping : mappings)
        if (mapping.code)
            code.insert(mapping.path);
    releaseReadOnly(mappings, [&code, libraries](const FileMapping &mapping) {
        if (code.count(mapping.path) == 0)
            return true;
        const size_t slash = mapping.path.rfind('/');
        const std::string file = mapping.path.substr(slash == std::string::npos ? 0 : slash + 1);
        for (const char *name : libraries)
            if (file.compare(0, std::strlen(name), name) == 0)
                return true;
        return false;
    });
}

void returnFreedMemory()
{
    releaseCleanFilePages();
    // Also the free pages between used ones, not only the heap's top; last,
    // so that what the list above took is returned too.
    malloc_trim(0);
}
