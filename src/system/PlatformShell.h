#pragma once

#include "system/PlatformSeam.h"

#include <QString>
#include <QStringList>

// What the desktop does with a target: open an address or a document, start a
// program, show a folder or an item in it, edit a text file, follow a link.
// Programs always get their arguments as a list; nothing reaches a shell's
// command line.
class PlatformShell : public PlatformSeam<PlatformShell>
{
public:
    // How a program is started, beyond its arguments (a key's options).
    struct StartOptions {
        QString workingDirectory; // empty: this program's own
        bool asAdministrator = false;
        bool noConsole = false;   // a console program without a console window
    };

    virtual ~PlatformShell() = default;

    // A web address (or any URL) in the default browser or handler.
    virtual void openUrl(const QString &address) = 0;
    // A document with the default application of its type; never run as a
    // program, whatever its execute bit.
    virtual void openDocument(const QString &path) = 0;
    // A file with the desktop's default action, as a double click would: a
    // program or a desktop entry starts (with the arguments and options),
    // anything else opens.
    virtual void runOrOpen(const QString &path, const QStringList &arguments, const StartOptions &options) = 0;
    // A program, detached, with each argument passed as one argument; false
    // when it cannot be started.
    // Whether runOrOpen() would run this file as a program itself (no
    // desktop entry, no application of its type, no desktop service), so
    // that it may be done on any thread. False where that is not known.
    virtual bool runsAsProgram(const QString &) const { return false; }
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const StartOptions &options) = 0;
    // Whether programs can be started with administrator rights here, and
    // whether console programs open a console window of their own.
    virtual bool canRunAsAdministrator() const = 0;
    virtual bool hasConsoleWindows() const = 0;
    // A folder in the file manager.
    virtual void showFolder(const QString &path) = 0;
    // The folder that holds the item, with the item selected.
    virtual void showItemInFolder(const QString &path) = 0;
    // A file in the text editor.
    virtual void editFile(const QString &path) = 0;
    // The path a link points to; empty when it cannot be resolved.
    virtual QString resolveLink(const QString &path) = 0;

private:
    friend class PlatformSeam<PlatformShell>;
    static PlatformShell *createPlatform();
};
