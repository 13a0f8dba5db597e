#pragma once

#include <QString>

// How a key starts its program, beyond the target itself. Each is stored as
// an attribute of the key's element only when it is set, so a key without
// options reads and launches as it always did.
struct KeyOptions {
    QString arguments;        // the line as typed, split as a shell splits words
    QString workingDirectory; // empty: the launcher's usual folder
    bool bringForward = false;
    bool runAsAdministrator = false;
    bool hideConsole = false;

    bool isEmpty() const { return *this == KeyOptions(); }
    bool operator==(const KeyOptions &other) const
    {
        return arguments == other.arguments && workingDirectory == other.workingDirectory
               && bringForward == other.bringForward && runAsAdministrator == other.runAsAdministrator
               && hideConsole == other.hideConsole;
    }
    bool operator!=(const KeyOptions &other) const { return !(*this == other); }
};
