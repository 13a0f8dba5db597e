#pragma once

#include "system/PlatformSeam.h"

#include <QString>
#include <Qt>

// What the platform says about files: how their names compare, how a dropped
// file URL becomes a path, which files the interpreter chooser offers, and
// what a launcher file calls itself.
class PlatformFiles : public PlatformSeam<PlatformFiles>
{
public:
    virtual ~PlatformFiles() = default;

    // Whether two spellings of a file name that differ only in letter case
    // name different files.
    virtual Qt::CaseSensitivity fileNameCaseSensitivity() const = 0;

    // A text that begins with "file:///" as a local path: the drive path on
    // Windows, the decoded absolute path on Linux. Several URLs in one text
    // stay a text that names no single file.
    virtual QString fileUrlToPath(const QString &text) const = 0;

    // The file dialog filter that shows Python interpreters.
    virtual QString interpreterFileFilter() const = 0;

    // The name a launcher file gives itself (a desktop entry's "Name"); empty
    // when the file is no such thing or gives none.
    virtual QString launcherName(const QString &path) const = 0;

private:
    friend class PlatformSeam<PlatformFiles>;
    static PlatformFiles *createPlatform();
};
