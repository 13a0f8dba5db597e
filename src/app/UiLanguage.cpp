#include "app/UiLanguage.h"

#include "system/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>

namespace {

UiLanguage::Language installed = UiLanguage::Language::Chinese;
// Owned by the application; gone with it.
QPointer<QTranslator> ownTranslation;
QPointer<QTranslator> toolkitTranslation;

void removeTranslations()
{
    for (QPointer<QTranslator> *translator : {&ownTranslation, &toolkitTranslation}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete translator->data();
        }
    }
}

} // namespace

UiLanguage::Language UiLanguage::choose(const QStringList &uiLanguages)
{
    // "zh", "zh-CN", "zh_TW.UTF-8", "zh-Hans-CN", "en@quot": the language
    // is the first subtag.
    static const QRegularExpression subtagEnd(QStringLiteral("[-_.@]"));
    for (const QString &entry : uiLanguages) {
        const QString language = entry.section(subtagEnd, 0, 0).toLower();
        if (language == QLatin1String("zh"))
            return Language::Chinese;
        if (language == QLatin1String("en"))
            return Language::English;
    }
    return Language::English;
}

void UiLanguage::install()
{
    // On Windows these are the user's display languages; on Linux Qt reads
    // them from LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, as gettext
    // does, without needing the locale to be generated.
    install(QLocale::system().uiLanguages());
}

void UiLanguage::install(const QStringList &uiLanguages)
{
    removeTranslations();
    installed = choose(uiLanguages);
    const QString named = uiLanguages.join(QLatin1Char(','));
    if (installed == Language::Chinese) {
        LOG_INFO("interface language: Chinese (desktop languages: %s)", qUtf8Printable(named));
        return;
    }

    auto *own = new QTranslator(QCoreApplication::instance());
    if (!own->load(QStringLiteral(":/i18n/pellora_en.qm"))) {
        // The texts as written are better than none.
        LOG_ERROR("the English translation is missing from the executable: the interface stays Chinese");
        delete own;
        installed = Language::Chinese;
        return;
    }
    QCoreApplication::installTranslator(own);
    ownTranslation = own;

    // The toolkit's own dialogs speak English without a translation; where
    // the system carries Qt's English catalogue (its plural forms), it is
    // used as well.
    auto *toolkit = new QTranslator(QCoreApplication::instance());
    if (toolkit->load(QStringLiteral("qtbase_en"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(toolkit);
        toolkitTranslation = toolkit;
    } else {
        delete toolkit;
    }
    LOG_INFO("interface language: English (desktop languages: %s)", qUtf8Printable(named));
}

UiLanguage::Language UiLanguage::current()
{
    return installed;
}

QString UiLanguage::helpPageResource()
{
    return installed == Language::English ? QStringLiteral(":/help/help_en.html") : QStringLiteral(":/help/help.html");
}
