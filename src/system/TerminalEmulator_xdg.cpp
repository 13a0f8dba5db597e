#include "system/TerminalEmulator_xdg.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

// What comes between the emulator and the command. Most take the rest of the
// line after "-e"; some read "-e" as one shell-quoted string and want their
// own option, and some take the command as it is.
QStringList commandOption(const QString &emulator)
{
    const QString name = QFileInfo(emulator).fileName();
    if (name == QLatin1String("gnome-terminal") || name == QLatin1String("kgx"))
        return {QStringLiteral("--")};
    if (name == QLatin1String("xfce4-terminal") || name == QLatin1String("mate-terminal")
        || name == QLatin1String("terminator"))
        return {QStringLiteral("-x")};
    if (name == QLatin1String("kitty") || name == QLatin1String("foot"))
        return {};
    return {QStringLiteral("-e")};
}

QString findProgram(const QString &name, const QStringList &folders)
{
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo file(name);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    // No folders would mean this process's PATH to findExecutable.
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

} // namespace

QStringList TerminalEmulator::wrap(const QStringList &command, const QString &terminal, const QString &searchPath)
{
    if (command.isEmpty())
        return {};
    QStringList folders;
    for (const QString &folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder;
    QStringList candidates;
    if (!terminal.trimmed().isEmpty())
        candidates << terminal.trimmed();
    candidates << QStringLiteral("x-terminal-emulator") << QStringLiteral("gnome-terminal")
               << QStringLiteral("konsole") << QStringLiteral("xfce4-terminal") << QStringLiteral("mate-terminal")
               << QStringLiteral("alacritty") << QStringLiteral("kitty") << QStringLiteral("foot")
               << QStringLiteral("xterm");
    for (const QString &candidate : candidates) {
        const QString program = findProgram(candidate, folders);
        if (!program.isEmpty())
            return QStringList{program} + commandOption(program) + command;
    }
    return {};
}

QStringList TerminalEmulator::wrap(const QStringList &command)
{
    return wrap(command, qEnvironmentVariable("TERMINAL"), qEnvironmentVariable("PATH"));
}
