#pragma once

#include <QString>
#include <QStringList>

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

// What the launcher does with one target, decided from the text alone (its
// form, its suffix, whether it names a folder); the launcher carries it out.
struct LaunchPlan {
    enum class Kind {
        Nothing,          // an empty target
        OwnExecutable,    // the program itself: never started again
        Refused,          // nothing is started; `error` says why
        NeedsInterpreter, // a Python script, and no usable interpreter is set
        Start,            // `program` with `arguments`
        OpenAddress,      // `target` with the desktop's URL opener
        OpenDocument,     // `target` with the default application of its type, never run itself
        RunOrOpen,        // `target` with the desktop's default action: a program runs, the rest opens
        ShowFolder,       // `target` in the file manager
        FollowLink,       // `target` is a link: plan again for what it points to
    };

    Kind kind = Kind::Nothing;
    QString program;
    QStringList arguments;
    QString target;
    QString error;
};

// The decision, in this order: empty; the program's own executable; an
// address ("scheme://..."); a path that is not absolute; the interpreter
// suffixes "py" and "bat"; "exe"; the image suffixes; an existing folder;
// "lnk"; anything else. Suffixes compare whole and case-sensitively. An
// image, and anything else that is a document by its name, opens in its
// application whatever its execute bit (files from FAT sticks and archives
// carry it): "holiday.jpg" is never run, even when it is a script. Reads the
// file system, changes nothing.
LaunchPlan planLaunch(const QString &target, const Interpreters &interpreters);

// Whether a file name says "document": its extension is one the MIME
// database knows, for a type that is neither a program nor a script (those
// derive from application/x-executable) nor a desktop entry. A name without
// an extension, or with one the database does not know, says nothing.
bool isDocumentByName(const QString &fileName);
