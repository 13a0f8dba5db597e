#pragma once

#include <QString>
#include <QStringList>

// The language of the interface. The texts in the sources are Chinese and are
// shown as written; a desktop in any other language gets their English
// translation (translations/pellora_en.ts, embedded in the executable).
class UiLanguage
{
public:
    enum class Language { Chinese, English };

    // The desktop's languages, most wanted first (QLocale::uiLanguages():
    // "zh-CN", "en-US", ...), decide: the first that the program has wins,
    // and one that names no language it has gives English.
    static Language choose(const QStringList &uiLanguages);

    // Chooses from the desktop's languages and installs the translation it
    // needs: none for Chinese. Call once, after the QApplication exists and
    // before any widget is built.
    static void install();
    // As install(), for the given languages instead of the desktop's; it
    // replaces a translation installed before.
    static void install(const QStringList &uiLanguages);

    // The language installed; Chinese before install().
    static Language current();

    // The resource of the built-in help page in the language shown.
    static QString helpPageResource();
};
