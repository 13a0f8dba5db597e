#pragma once

#include <QString>
#include <QStringList>

// A key's argument line split into arguments as a POSIX shell splits words,
// and nothing more: blanks separate words; '...' keeps everything inside as
// it is; "..." keeps everything except that a backslash takes a following
// '"', '\', '$' or '`' literally; outside quotes a backslash takes any next
// character literally. No variable, wildcard or command is ever expanded, and
// the words go to the program as they are, never through a shell. An empty
// pair of quotes is an empty argument. *ok is false, and the list empty, when
// the line ends inside quotes or on a lone backslash.
QStringList splitArguments(const QString &line, bool *ok = nullptr);
