#include "store/ConfigDocument.h"
#include "app/FontFallbacks.h"
#include "hotkeys/PlatformEnvironment.h"
#include "app/Widget.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

int main(int argc, char *argv[])
{
    PlatformEnvironment::instance()->prepare();
    QApplication app(argc, argv);
    PlatformEnvironment::instance()->settle();
    // Closing the window only hides it, and a message box closed while the
    // window is hidden must not end the program: only "退出" and Ctrl+Alt+Q do.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontFallbacks();
    // The taskbar of a Linux desktop shows this; Windows takes the executable's own icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pellora.ico")));

    QFile sheet(QStringLiteral(":/dark.qss"));
    if (sheet.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = sheet.readAll();
        const int nul = bytes.indexOf('\0');
        app.setStyleSheet(QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes));
    }

    prepareConfigAtStartup();

    Widget window;
    window.show();
    return app.exec();
}
