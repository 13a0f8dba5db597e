#pragma once

#include <QFileInfo>

// A file the system can run as a program: an ELF executable or a script that
// names its interpreter ("#!"), with the execute bit. A picture or a text file
// copied from a FAT stick carries the bit too, and is still a document. The
// launcher starts such a file and a key shows it with a program's icon.
bool isProgramFile(const QFileInfo &file);
