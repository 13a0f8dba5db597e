#include "store/SystemCodePage.h"

#include <QByteArray>
#include <QTextCodec>

#include <windows.h>

namespace {

// GetACP: the code page Notepad's "ANSI" means.
class AnsiCodePage : public SystemCodePage
{
public:
    QTextCodec *codec() const override
    {
        const QByteArray number = QByteArray::number(uint(GetACP()));
        for (const QByteArray &name : {QByteArray("CP") + number, QByteArray("windows-") + number}) {
            if (QTextCodec *named = QTextCodec::codecForName(name))
                return named;
        }
        // Qt's own codec for the ANSI code page.
        return QTextCodec::codecForLocale();
    }
};

} // namespace

SystemCodePage *SystemCodePage::createPlatform()
{
    return new AnsiCodePage;
}
