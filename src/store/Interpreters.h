#pragma once

#include <QString>

// A configured script interpreter: its program and its extra arguments, one
// text separated by commas.
struct Interpreter {
    QString path;
    QString args;
};

// The interpreters of the stored configuration: Python for "py" scripts, the
// command interpreter for "bat" files.
struct Interpreters {
    Interpreter python;
    Interpreter cmd;
};
