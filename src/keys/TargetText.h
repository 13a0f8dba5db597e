#pragma once

#include <QString>

// The text rules of a key's target.

// An existing file or folder named by an absolute path, or an address that
// begins with http:// or https://.
bool isValidTarget(const QString &text);

// The two address rules, kept side by side: a key may be bound to a web
// address, one that begins with http:// or https:// (in lower case) ...
bool isWebAddress(const QString &text);

// ... and the launcher hands to the desktop's URL opener any target that
// begins with a scheme: "https://...", "mailto_x://...". The letters range
// "A-z" also takes in the six characters between 'Z' and 'a', as the launcher
// always has.
bool beginsWithScheme(const QString &text);

// What a key shows for its target: the name a launcher file gives itself,
// else the base name of an existing file or folder (the whole file name when
// the base name would hide a second extension, as in "invoice.pdf.desktop"),
// the host of a web target without a leading "www." ("debian.org"; the whole
// address when it has none), else "Unknown". Never holds
// bidirectional control characters.
QString targetDisplayName(const QString &target);

// Turns dropped or pasted text into a target text: file URLs become paths,
// and a relative path that names something becomes absolute, so what is
// bound is what is launched wherever the program runs from. Text that names
// no file as it stands loses the blanks and line breaks around it and one
// pair of quotes (" or '), as programs copy paths: "\"/a b.txt\"\n".
QString normalizeTarget(const QString &text);

// The text without the characters that reorder what is shown (right-to-left
// overrides, embeddings, isolates, marks), which could make "invoice\u202Efdp.sh"
// read as a PDF.
QString withoutBidiControls(const QString &text);
