#include "system/ProgramFile_xdg.h"

#include <QFile>

bool isProgramFile(const QFileInfo &file)
{
    if (!file.isFile() || !file.isExecutable())
        return false;
    QFile f(file.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = f.read(4);
    return start == QByteArray("\x7f" "ELF", 4) || start.startsWith("#!");
}
