// Run from inside the unpacked Windows package: draws "Alt" and "Ctrl" as a
// key's check boxes show them on this screen, with the font, colour and
// scale Pellora.exe takes at start-up, into the PNG file named on the
// command line. The DPI test measures the words in its photograph of the
// window against these, which nothing can clip.
#include "app/FontFallbacks.h"
#include "hotkeys/PlatformEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    PlatformEnvironment::instance()->prepare();
    QApplication app(argc, argv);
    PlatformEnvironment::instance()->settle();
    installFontFallbacks();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;

    const qreal scale = app.devicePixelRatio();
    QImage image(QSize(240, 160) * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xEE, 0xEF, 0xF3));
    {
        QPainter painter(&image);
        painter.setFont(QApplication::font("QCheckBox"));
        painter.setPen(QColor(0x3D, 0x3E, 0x42));
        painter.drawText(QPointF(20, 50), QStringLiteral("Alt"));
        painter.drawText(QPointF(20, 120), QStringLiteral("Ctrl"));
    }
    return image.save(args[1], "PNG") ? 0 : 1;
}
