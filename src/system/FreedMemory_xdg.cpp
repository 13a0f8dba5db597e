#include "system/FreedMemory.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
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

} // namespace

void returnFreedMemory()
{
    releaseCleanFilePages();
    // Also the free pages between used ones, not only the heap's top; last,
    // so that what the list above took is returned too.
    malloc_trim(0);
}
