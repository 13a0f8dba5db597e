#pragma once

#include "store/Interpreters.h"
#include "store/KeyOptions.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the launcher does with one target, decided from the text alone (its
// form, its suffix, whether it names a folder); the launcher carries it out.
struct LaunchPlan {
    enum class Kind {
        Nothing,          // an empty target
        OwnExecutable,    // the program itself: never started again
        Refused,          // nothing is started; `error` says why
        NeedsInterpreter, // a Python script, and no usable interpreter is set
        Start,            // `program` with `arguments`; `target` is the file it runs
        OpenAddress,      // `target` with the desktop's URL opener
        OpenDocument,     // `target` with the default application of its type, never run itself
        RunOrOpen,        // `target` with the desktop's default action: a program runs (with `arguments`), the rest opens
        ShowFolder,       // `target` in the file manager
        FollowLink,       // `target` is a link: plan again for what it points to
    };

    Kind kind = Kind::Nothing;
    QString program;
    QStringList arguments;
    QString target;
    QString error;
    // From the key's options, for Start and RunOrOpen only.
    QString workingDirectory;
    bool bringForward = false;
    bool asAdministrator = false;
    bool noConsole = false;
};

// The decision, in this order: empty; the program's own executable; an
// address ("scheme://..."); a path that is not absolute; the interpreter
// suffixes "py" and "bat"; "exe"; the image suffixes; an existing folder;
// "lnk"; anything else. Suffixes compare whole and case-sensitively. An
// image, and anything else that is a document by its name, opens in its
// application whatever its execute bit (files from FAT sticks and archives
// carry it): "holiday.jpg" is never run, even when it is a script. Reads the
// file system, changes nothing.
//
// The key's options then apply to what starts a program (Start, RunOrOpen):
// its arguments follow the target's, its working folder, bring forward,
// administrator; "hideConsole" takes "pythonw.exe" beside the Python
// interpreter where there is one, and starts a batch file without a console.
// Arguments that do not split (an open quote) refuse the launch.
LaunchPlan planLaunch(const QString &target, const Interpreters &interpreters, const KeyOptions &options = {});
// The same, asking for the interpreters only when the target is a script
// ("py", "bat"): a program's launch need not wait for the settings.
LaunchPlan planLaunch(const QString &target, const std::function<Interpreters()> &interpreters,
                      const KeyOptions &options = {});

// Whether a file name says "document": its extension is one the MIME
// database knows, for a type that is neither a program nor a script (those
// derive from application/x-executable) nor a desktop entry. A name without
// an extension, or with one the database does not know, says nothing.
bool isDocumentByName(const QString &fileName);
