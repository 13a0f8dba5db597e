#include "store/SystemCodePage.h"

#include <QTextCodec>

#include <langinfo.h>

namespace {

// The character set of LC_CTYPE, as the application set it up. Qt's locale
// codec is no help here: built on ICU it says UTF-8 whatever the locale.
class LocaleCodePage : public SystemCodePage
{
public:
    QTextCodec *codec() const override
    {
        const char *codeset = nl_langinfo(CODESET);
        QTextCodec *named = codeset && *codeset ? QTextCodec::codecForName(codeset) : nullptr;
        return named ? named : QTextCodec::codecForLocale();
    }
};

} // namespace

SystemCodePage *SystemCodePage::createPlatform()
{
    return new LocaleCodePage;
}
