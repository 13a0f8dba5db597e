#include "store/ConfigDocument.h"
#include "app/FontFallbacks.h"
#include "hotkeys/EarlyHotkeys.h"
#include "store/ConfigStore.h"
#include "hotkeys/PlatformEnvironment.h"
#include "app/SingleInstance.h"
#include "app/UiLanguage.h"
#include "app/Widget.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QtPlatformHeaders/QWindowsWindowFunctions>

#include <clocale>
#include <memory>

namespace {

// The toolkit and the desktop's language.
std::unique_ptr<QApplication> startApplication(int &argc, char **argv)
{
    PlatformEnvironment::instance()->prepare();
    std::unique_ptr<QApplication> app(new QApplication(argc, argv));
    PlatformEnvironment::instance()->settle();
    // The desktop's language, before any text is made.
    UiLanguage::install();
    return app;
}

} // namespace

int main(int argc, char *argv[])
{
    // The whole window scales with the screen: layouts, the style sheet's
    // sizes and the pictures (their "@2x" files) as well as the text, so
    // nothing grows out of the room it is given. The platform decides how
    // closely the scale follows the screen's resolution (prepare()).
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Where the keys' hotkeys can be held before the toolkit is up, the
    // steps up to the grabs come before it: the toolkit takes most of the
    // start. The per-user folders are named after the program as the
    // application object would name it.
    // The locale (the file's local code page, the log's) is the
    // environment's, as the application object sets it.
    std::unique_ptr<QApplication> app;
    if (EarlyHotkeys::beforeApplication(argc, argv)) {
        QCoreApplication::setApplicationName(QFileInfo(QFile::decodeName(argv[0])).fileName());
        std::setlocale(LC_ALL, "");
    } else {
        app = startApplication(argc, argv);
    }

    // One Pellora per configuration: a later start shows the running copy's
    // window and ends, leaving the file alone. The configuration is named by
    // the file it is kept in, the same before and after a carry-over to the
    // per-user folder.
    SingleInstance instance(effectiveConfigFilePath());
    if (!instance.acquire())
        return instance.askRunningCopyToShow() ? 0 : 1;

    // The one read of the file; the keys' hotkeys work from here on, while
    // the window is built.
    prepareConfigAtStartup();
    QVector<EarlyHotkeys::Key> early = EarlyHotkeys::keysOf(ConfigStore::configuration());
    // A press of the window's own hotkeys waits for the window.
    for (const auto &combination : Widget::windowHotkeys()) {
        EarlyHotkeys::Key key;
        key.nativeKey = combination.first;
        key.nativeFlags = combination.second;
        early << key;
    }
    EarlyHotkeys::instance()->start(early);

    if (!app)
        app = startApplication(argc, argv);
    // Later starts are answered by the event loop.
    instance.answerLaterStarts();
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
        app->setStyleSheet(QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes));
    }

    Widget window;
    // Windows lets only the program in front take the focus; asked by a later
    // start, this one may.
    QWindowsWindowFunctions::setWindowActivationBehavior(QWindowsWindowFunctions::AlwaysActivateWindow);
    QObject::connect(&instance, &SingleInstance::showRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    // Every key has taken its hotkey over; the presses that waited for them go to them now.
    EarlyHotkeys::instance()->finish();
    return QApplication::exec();
}
