#include "store/FileStat.h"

#include <memory>

const FileStat &FileStat::instance()
{
    // Created on first use and kept for the life of the process.
    static const std::unique_ptr<FileStat> platform(createPlatform());
    return *platform;
}
