#pragma once

#include <QFile>
#include <QString>

// The one way a test gets the real program to run: a copy of the built
// executable (PELLORA_EXE, set by the test's target) in a folder of the
// test's own, so its `config` lives there. The path of the copy; empty when it
// cannot be made.
inline QString copyOfProgram(const QString &folder, const QString &name = QStringLiteral("Pellora"))
{
    const QString exe = folder + QLatin1Char('/') + name;
    QFile::remove(exe);
    if (!QFile::copy(QStringLiteral(PELLORA_EXE), exe))
        return QString();
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeUser);
    return exe;
}
