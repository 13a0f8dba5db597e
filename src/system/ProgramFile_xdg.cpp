#include "system/ProgramFile_xdg.h"

#include <QFile>

bool isProgramFile(const QFileInfo &file)
{
    if (!file.isFile() || !file.isExecutable())
        return false;
    QFile f(file.absoluteFilePath());
    // Four bytes, not the file's first buffer-full: this is asked on every launch.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray start = f.read(4);
    return start == QByteArray("\x7f" "ELF", 4) || start.startsWith("#!");
}
