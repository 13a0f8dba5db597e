#include "store/FileStat.h"

#include <memory>

namespace {

const FileStat *installed = nullptr;

} // namespace

const FileStat &FileStat::instance()
{
    if (installed)
        return *installed;
    // Created on first use and kept for the life of the process.
    static const std::unique_ptr<FileStat> platform(createPlatform());
    return *platform;
}

void FileStat::setInstance(const FileStat *stat)
{
    installed = stat;
}
