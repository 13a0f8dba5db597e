// The application style sheet and the embedded images, rendered on a real
// X display: what the keys, dialogs, menus and captions look like.
#include "app/FontFallbacks.h"
#include "WindowParts.h"
#include "PixelProbe.h"
#include "app/ScriptPathSettingDialog.h"
#include "app/Widget.h"
#include "store/ConfigDocument.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>
#include <QtTest>
#include <cmath>

using namespace PixelProbe;

namespace {

// The colours the tests expect on screen. The slate pair are the two ends of the gradient on plain
// push buttons and on a highlighted menu item, the light pair those of a button under the mouse. A
// change of colour in the sheet has to be made here too.
const QColor ground(0xD7, 0xDB, 0xE4);
const QColor slateTop(0x66, 0x74, 0x81);
const QColor slateBottom(0x56, 0x63, 0x73);
const QColor lightTop(0x77, 0x88, 0x99);
const QColor lightBottom(0x70, 0x80, 0x90);
// Set by the test on a menu of its own. The test slot has the same name and hides this constant
// inside the class, which is why it is written ::menuSheet there.
const QString menuSheet = QStringLiteral("QMenu{border:0px solid #D7DBE4;border-radius:2px;color:#0000FF;"
                                         "background-color:#D7DBE4;}QMenu::item:disabled{color:#8C96A3;}");
const QString captionSheet = QStringLiteral("font: 16pt \"微软雅黑\";\ncolor: rgba(122, 122, 122, 225);");

// Stands for a key: a subclass of QPushButton with its own class name.
class KeyButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// Exposes where the style puts a check box's indicator.
class ProbeCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;
    // The style needs an option filled from the box's present state, and initStyleOption() is
    // protected, hence the subclass. The result is in the box's own coordinates, so it can be used
    // directly on a picture from render().
    QRect indicatorRect() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    }
};

// The sheet as start-up reads it: UTF-8 up to the first NUL.
QString readStyleSheet()
{
    QFile file(QStringLiteral(":/dark.qss"));
    // An unreadable sheet comes back as an empty string, which initTestCase() turns into a
    // failure.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    // Without a NUL, indexOf() gives -1 and the whole file is kept; with one at index 100, the
    // first 100 bytes are.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// Has the widget paint itself into a picture, whatever may cover it on the screen. Where the
// device pixel ratio is one, a pixel's position is the widget's own coordinate, and the tests rely
// on this when they pick sample points.
QImage render(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// What the screen shows where the widget is.
QImage onScreen(QWidget *widget)
{
    // Unlike render(), this reads the finished screen, with whatever lies under or over the
    // widget. The widget must therefore be exposed and painted before the call.
    const QRect r(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Relative luminance and contrast ratio as the web's accessibility
// guidelines define them.
double luminance(QRgb c)
{
    // Undoes the gamma curve of one channel: 0 stays 0, 255 becomes 1, and the weights below add
    // up to 1, so luminance runs from 0 for black to 1 for white.
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrastRatio(double a, double b)
{
    // The order of the arguments does not matter, and the 0.05 keeps the divisor above zero. Black
    // against white gives 1.05 / 0.05 = 21, two equal colours give 1.
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

// How well a button's text stands out from its ground: the ground is the
// median of its inside, the text the pixels of the text's place that differ
// most from it (the 98th percentile, so that a stray pixel decides nothing).
double textContrast(QPushButton *button, const QImage &shot)
{
    // The ampersand marks the shortcut letter and is not drawn as text, so it must not count
    // towards the width.
    const QString text = button->text().remove(QLatin1Char('&'));
    const int textWidth = button->fontMetrics().horizontalAdvance(text);
    const int iconPart = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    // Icon and text are taken as one centred group with 4 pixels between them. In a shot 100 wide,
    // with a 16 pixel icon and 30 pixels of text, iconPart is 20 and left is (100 - 20 - 30) / 2 +
    // 20 = 45.
    const int left = (shot.width() - iconPart - textWidth) / 2 + iconPart;
    // Only the middle three fifths of the height are searched, and the outer 2 pixels are cut off,
    // so that the button's border is not taken for text.
    const QRect place = QRect(left, shot.height() / 5, textWidth, shot.height() * 3 / 5).intersected(shot.rect().adjusted(2, 2, -2, -2));
    QVector<double> inside;
    for (int y = 2; y < shot.height() - 2; ++y)
        for (int x = 2; x < shot.width() - 2; ++x)
            inside << luminance(shot.pixel(x, y));
    std::sort(inside.begin(), inside.end());
    // The median is the ground as long as the text covers less than half of the inside. A shot
    // with no inside gives 0 here and an empty place below.
    const double ground = inside.isEmpty() ? 0 : inside[inside.size() / 2];
    QVector<double> ratios;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            ratios << contrastRatio(luminance(shot.pixel(x, y)), ground);
    std::sort(ratios.begin(), ratios.end());
    // With 500 ratios this takes index 490, so the nine highest are passed over. An empty place
    // scores 0, which fails any limit above zero.
    return ratios.isEmpty() ? 0 : ratios[ratios.size() * 98 / 100];
}

// The share of an area taken by its commonest colour (give or take a few
// levels): near one for a plain ground, small for a picture.
double plainness(const QImage &shot)
{
    QHash<QRgb, int> colours;
    // The mask clears the two lowest bits of each colour channel, so levels 0xD4 to 0xD7 count as
    // one colour. The groups are fixed: 0xD7 and 0xD8 fall into different ones although they are
    // neighbours.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++colours[shot.pixel(x, y) & 0xFFFCFCFC];
    int commonest = 0;
    for (int n : qAsConst(colours))
        commonest = qMax(commonest, n);
    // A null picture gives 0 here, which also avoids a division by zero.
    return shot.isNull() ? 0 : double(commonest) / (shot.width() * shot.height());
}

} // namespace

// Checks the embedded resources first, then widgets drawn with the application's style sheet. The
// sheet is set once in initTestCase() and stays in force for every later test. A widget test
// builds its own window, waits until it is exposed, takes a picture and compares chosen pixels
// within a tolerance, or counts pixels of a colour where the exact place of the text is not known.
class tst_Theme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resourceStorage_data();
    void resourceStorage();
    void images_data();
    void images();
    void backgroundIsLightLowPoly();
    void iconFile();
    void keyButtonKeepsUniversalColours();
    void plainPushButton_data();
    void plainPushButton();
    void pushButtonHover();
    void interpreterDialog();
    void fileDialogIsReadable_data();
    void fileDialogIsReadable();
    void checkBoxIndicators_data();
    void checkBoxIndicators();
    void labelAndLineEdit();
    void menuSheet();
    void captionRendersChinese();
    void scrollBarArrows();
};

void tst_Theme::initTestCase()
{
    // Fonts and sheet are set up before the first widget is made. If a check in this function
    // fails, QtTest does not run the other tests, which would have nothing to measure.
    installFontFallbacks();
    const QString sheet = readStyleSheet();
    QVERIFY(!sheet.isEmpty());
    QVERIFY2(!sheet.startsWith(QChar(0xFEFF)), "the byte-order mark must not reach the style sheet parser");
    qApp->setStyleSheet(sheet);
}

void tst_Theme::resourceStorage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("compressed");
    // The sheet is the one entry expected to be compressed. PNG and JPEG data is compressed
    // already, and the icon holds a PNG.
    QTest::newRow("style sheet") << ":/dark.qss" << true;
    QTest::newRow("icon") << ":/pellora.ico" << false;
    QTest::newRow("background") << ":/image/bkg.jpg" << false;
    QTest::newRow("close") << ":/image/close-hover.png" << false;
    QTest::newRow("unchecked") << ":/image/checkbox_unchecked.png" << false;
    QTest::newRow("checked") << ":/image/checkbox_checked.png" << false;
    QTest::newRow("top") << ":/image/add_top.png" << false;
    QTest::newRow("bottom") << ":/image/add_bottom.png" << false;
    QTest::newRow("left") << ":/image/add_left.png" << false;
    QTest::newRow("right") << ":/image/add_right.png" << false;
    QTest::newRow("taken") << ":/image/checkbox_taken.png" << false;
    QTest::newRow("web") << ":/image/web.png" << false;
    QTest::newRow("checked @2x") << ":/image/checkbox_checked@2x.png" << false;
    QTest::newRow("background @2x") << ":/image/bkg@2x.jpg" << false;
}

void tst_Theme::resourceStorage()
{
    QFETCH(QString, path);
    QFETCH(bool, compressed);
    QResource resource(path);
    // Checked before the compression, so that a missing resource is reported by its path and not
    // as a wrong algorithm.
    QVERIFY2(resource.isValid(), qPrintable(path));
    QCOMPARE(resource.compressionAlgorithm(),
             compressed ? QResource::ZlibCompression : QResource::NoCompression);
}

void tst_Theme::images_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("icon") << ":/pellora.ico" << QSize(64, 64) << true;
    // JPEG has no transparency, so both background rows expect no alpha channel, and images()
    // skips its corner checks for them.
    QTest::newRow("background") << ":/image/bkg.jpg" << QSize(790, 490) << false;
    QTest::newRow("close") << ":/image/close-hover.png" << QSize(39, 39) << true;
    QTest::newRow("unchecked") << ":/image/checkbox_unchecked.png" << QSize(20, 20) << true;
    QTest::newRow("checked") << ":/image/checkbox_checked.png" << QSize(20, 20) << true;
    QTest::newRow("top") << ":/image/add_top.png" << QSize(20, 20) << true;
    QTest::newRow("bottom") << ":/image/add_bottom.png" << QSize(20, 20) << true;
    QTest::newRow("left") << ":/image/add_left.png" << QSize(20, 20) << true;
    QTest::newRow("right") << ":/image/add_right.png" << QSize(20, 20) << true;
    QTest::newRow("taken") << ":/image/checkbox_taken.png" << QSize(20, 20) << true;
    QTest::newRow("web") << ":/image/web.png" << QSize(24, 24) << true;
    // What screens scaled by more than one show: twice the pixels.
    QTest::newRow("background @2x") << ":/image/bkg@2x.jpg" << QSize(1580, 980) << false;
    QTest::newRow("close @2x") << ":/image/close-hover@2x.png" << QSize(78, 78) << true;
    QTest::newRow("unchecked @2x") << ":/image/checkbox_unchecked@2x.png" << QSize(40, 40) << true;
    QTest::newRow("checked @2x") << ":/image/checkbox_checked@2x.png" << QSize(40, 40) << true;
    QTest::newRow("taken @2x") << ":/image/checkbox_taken@2x.png" << QSize(40, 40) << true;
    QTest::newRow("top @2x") << ":/image/add_top@2x.png" << QSize(40, 40) << true;
    QTest::newRow("bottom @2x") << ":/image/add_bottom@2x.png" << QSize(40, 40) << true;
    QTest::newRow("left @2x") << ":/image/add_left@2x.png" << QSize(40, 40) << true;
    QTest::newRow("right @2x") << ":/image/add_right@2x.png" << QSize(40, 40) << true;
    QTest::newRow("web @2x") << ":/image/web@2x.png" << QSize(48, 48) << true;
}

void tst_Theme::images()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), alpha);
    if (alpha) {
        // Drawn on a transparent ground: clear corners, something opaque.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
        // The size was compared above, so this corner lies inside the picture: (63, 63) for the 64
        // by 64 icon.
        QCOMPARE(qAlpha(argb.pixel(size.width() - 1, size.height() - 1)), 0);
        QVERIFY(count(argb, argb.rect(), [](QRgb c) { return qAlpha(c) > 200; }) > 4);
    }
}

void tst_Theme::backgroundIsLightLowPoly()
{
    const QImage image = QImage(QStringLiteral(":/image/bkg.jpg")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    int darkest = 255, lightest = 0, maxTint = 0;
    QSet<int> shades;
    // Every third pixel in both directions is enough to judge the shades: 264 by 164 samples for a
    // picture of 790 by 490.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb c = image.pixel(x, y);
            const int v = qGray(c);
            darkest = qMin(darkest, v);
            lightest = qMax(lightest, v);
            // The tint is the distance between a pixel's strongest and weakest channel. A pure
            // grey has 0; the sheet's ground, D7 DB E4, would have 228 - 215 = 13, still under the
            // limit of 16.
            maxTint = qMax(maxTint, qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c)));
            shades.insert(v);
        }
    }
    // Light greys only, but a pattern: not one flat colour.
    QVERIFY2(darkest >= 190, qPrintable(QString::number(darkest)));
    QVERIFY2(maxTint <= 16, qPrintable(QString::number(maxTint)));
    QVERIFY2(lightest - darkest >= 15, qPrintable(QStringLiteral("%1..%2").arg(darkest).arg(lightest)));
    // The range alone would let a picture of two flat greys pass; ten different shades rule that
    // out.
    QVERIFY(shades.size() >= 10);
}

void tst_Theme::iconFile()
{
    QFile file(QStringLiteral(":/pellora.ico"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    // The file starts with a 6-byte header and one 16-byte directory entry, 22 bytes together, and
    // the PNG signature takes 8 more. With this length assured, the fixed offsets below stay
    // inside the data.
    QVERIFY(ico.size() > 22 + 8);
    const uchar *d = reinterpret_cast<const uchar *>(ico.constData());
    QCOMPARE(qFromLittleEndian<quint16>(d + 0), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(d + 2), quint16(1)); // icon, not cursor
    QCOMPARE(qFromLittleEndian<quint16>(d + 4), quint16(1)); // one image
    // Bytes 6 and 7 are the width and height in the directory entry; the checks after them read
    // its bits per pixel, data length and data offset.
    QCOMPARE(int(d[6]), 64);
    QCOMPARE(int(d[7]), 64);
    QCOMPARE(qFromLittleEndian<quint16>(d + 12), quint16(32));
    // The single image has to fill the rest of the file: in a file of 1022 bytes, the entry must
    // say 1000.
    QCOMPARE(qFromLittleEndian<quint32>(d + 14), quint32(ico.size() - 22));
    QCOMPARE(qFromLittleEndian<quint32>(d + 18), quint32(22));
    QVERIFY(ico.mid(22).startsWith("\x89PNG\r\n\x1a\n"));

    // What the tray icon sees.
    const QIcon icon(QStringLiteral(":/pellora.ico"));
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(64, 64)));
    const QImage small = icon.pixmap(16, 16).toImage();
    QCOMPARE(small.size(), QSize(16, 16));
    // More than 100 of the 256 pixels must be nearly opaque, so the icon is still a solid shape
    // when scaled down to 16 by 16.
    QVERIFY(count(small, small.rect(), [](QRgb c) { return qAlpha(c) > 200; }) > 100);
}

void tst_Theme::keyButtonKeepsUniversalColours()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *key = new KeyButton(QStringLiteral("5"), &window);
    // Wide enough that the centred "5" stays clear of the sample points near the edges, which must
    // show bare ground.
    key->setMinimumSize(160, 60);
    layout->addWidget(key);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage img = render(key);
    // The ground of the universal rule, everywhere but the text.
    for (const QPoint &p : {QPoint(2, 2), QPoint(8, img.height() / 2), QPoint(img.width() - 3, img.height() - 3)})
        QVERIFY2(near(img.pixel(p), ground, 3), qPrintable(describe(img.pixel(p))));
    // Its text is blue and there is no slate at all.
    QVERIFY(count(img, img.rect(), isBlueInk) > 5);
    // Not one slate pixel is allowed: the gradient belongs to plain push buttons and must not
    // reach a subclass such as this one.
    QCOMPARE(count(img, img.rect(), [](QRgb c) { return near(c, slateTop, 6) || near(c, slateBottom, 6); }), 0);
}

// Pressing a button leaves its colours as they are, so the first two rows expect the same. A
// disabled button is flat: its top and bottom are one colour.
void tst_Theme::plainPushButton_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    QTest::addColumn<QColor>("text");
    QTest::newRow("normal") << "normal" << slateTop << slateBottom << QColor(0xE7, 0xEC, 0xF0);
    QTest::newRow("pressed") << "pressed" << slateTop << slateBottom << QColor(0xE7, 0xEC, 0xF0);
    QTest::newRow("disabled") << "disabled" << QColor(0xF4, 0xF4, 0xF4) << QColor(0xF4, 0xF4, 0xF4)
                              << QColor(0x83, 0x83, 0x83);
}

void tst_Theme::plainPushButton()
{
    QFETCH(QString, state);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    QFETCH(QColor, text);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setMinimumWidth(160);
    layout->addWidget(ok);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The state is set in code and not with the mouse, so that no hover colours mix into the
    // picture.
    if (state == QLatin1String("pressed"))
        ok->setDown(true);
    if (state == QLatin1String("disabled"))
        ok->setEnabled(false);

    const QImage img = render(ok);
    // min-height 20 + padding 5 + border 1 on both sides.
    QVERIFY2(img.height() >= 32, qPrintable(QString::number(img.height())));
    // Border of light slate.
    QVERIFY2(near(img.pixel(img.width() / 2, 0), QColor(0xC2, 0xCC, 0xD8), 12), qPrintable(describe(img.pixel(img.width() / 2, 0))));
    // The first and last rows are border, so the ends of the gradient are read one row further in.
    // Column 8 lies left of the centred text.
    const QRgb high = img.pixel(8, 1), low = img.pixel(8, img.height() - 2);
    QVERIFY2(near(high, top, 8), qPrintable(describe(high)));
    QVERIFY2(near(low, bottom, 8), qPrintable(describe(low)));
    // Equal greys must pass as well, because the disabled ground is flat.
    QVERIFY(qGray(high) >= qGray(low));
    QVERIFY2(count(img, img.rect(), [&](QRgb c) { return near(c, text, 12); }) > 5, "the text colour is missing");
}

// The real interpreter dialog: its three buttons take the slate gradient, its
// field the light slate border, all from the application's sheet alone.
void tst_Theme::interpreterDialog()
{
    ScriptPathSettingDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The dialog has no sheet of its own, so the colours measured below can only come from the one
    // set on the application.
    QVERIFY(dialog.styleSheet().isEmpty());
    for (const char *name : {"pushButton_OK", "pushButton_Cancel"}) {
        auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        const QImage img = render(button);
        // As in plainPushButton(), the samples lie just inside the border and left of the text.
        const QRgb high = img.pixel(8, 1), low = img.pixel(8, img.height() - 2);
        QVERIFY2(near(high, slateTop, 8), qPrintable(QLatin1String(name) + ": " + describe(high)));
        QVERIFY2(near(low, slateBottom, 8), qPrintable(QLatin1String(name) + ": " + describe(low)));
    }
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QVERIFY(field);
    const QImage img = render(field);
    QVERIFY2(near(img.pixel(img.width() / 2, 0), QColor(0xC2, 0xCC, 0xD8), 12),
             qPrintable(describe(img.pixel(img.width() / 2, 0))));
}

// The two ways to the file chooser. They differ in its parent, and with it in the style rules and
// pictures the chooser may take over.
void tst_Theme::fileDialogIsReadable_data()
{
    QTest::addColumn<bool>("fromTrayMenu");
    QTest::newRow("tray menu, over the main window") << true;
    QTest::newRow("interpreter dialog's \"...\"") << false;
}

// The file chooser of 设置Python路径 (the main window is its parent) and of
// the interpreter dialog: buttons whose text stands out from their ground,
// and panes on a plain ground, not the main window's picture.
void tst_Theme::fileDialogIsReadable()
{
    QFETCH(bool, fromTrayMenu);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path is switched to the temporary directory before the default configuration is written
    // and the window is built. In another order they would work with the path in force before.
    setConfigFilePathOverride(dir.filePath(QStringLiteral("config")));
    writeDefaultConfig();
    const QString interpreter = dir.filePath(QStringLiteral("python3"));
    {
        // An empty file will do: it only has to exist, so that the name typed into the chooser
        // belongs to a file.
        QFile file(interpreter);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Made for both rows but shown only for the second; the first goes through the tray menu.
    ScriptPathSettingDialog dialog;

    // Measured while the dialog is there: it is gone once it returns.
    double openContrast = 0, cancelContrast = 0, plain = 0;
    bool seen = false;
    QObject context; // drops the timer should no file dialog open
    // Looks for a visible modal file dialog and, while there is none, queues itself again after 50
    // ms. It holds the local variables by reference, so it may only run while this function is
    // active; context, which owns the timers, is destroyed on return and takes waiting ones with
    // it.
    std::function<void()> look = [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!files || !files->isVisible()) {
            QTimer::singleShot(50, &context, look);
            return;
        }
        seen = true;
        // A chosen file: "Open" is enabled, as the user sees it before
        // clicking it.
        QTest::keyClicks(files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), interpreter);
        // This name and those of the views belong to the child widgets of Qt's own file dialog, so
        // the test depends on that dialog and not a native one being shown.
        auto *buttons = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *openButton = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        QPushButton *cancelButton = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
        // The file view the dialog shows (details or list), without its header.
        QWidget *view = nullptr;
        for (auto *v : files->findChildren<QAbstractItemView *>())
            if (v->isVisible() && (v->objectName() == QLatin1String("treeView") || v->objectName() == QLatin1String("listView")))
                view = v->viewport();
        // If a part is missing, nothing is measured: the three results stay 0 and the limits at
        // the end fail, although seen is true.
        if (openButton && cancelButton && view && QTest::qWaitForWindowExposed(files)) {
            QTRY_VERIFY(openButton->isEnabled());
            // Painted once the picture holds still.
            QImage open, previous;
            // Takes a shot every 100 ms until two in a row are equal. The first round leaves
            // previous null, so there are at least two rounds; after 50, about five seconds, the
            // last shot is used as it is.
            for (int i = 0; i < 50 && (previous.isNull() || previous != open); ++i) {
                previous = open;
                QTest::qWait(100);
                open = onScreen(openButton);
            }
            // Written to the system's temporary directory and not to dir, which is removed with
            // the test, so the picture can be looked at afterwards.
            open.save(QDir::temp().filePath(QStringLiteral("pellora-file-dialog-open.png")));
            openContrast = textContrast(openButton, open);
            cancelContrast = textContrast(cancelButton, onScreen(cancelButton));
            plain = plainness(onScreen(view));
        }
        // Closes the chooser without choosing a file, so the click that opened it can return.
        files->reject();
    };
    // Queued before the click: the chooser runs modally, and look() has to do its work from inside
    // that event loop.
    QTimer::singleShot(0, &context, look);
    if (fromTrayMenu) {
        QMenu *menu = WindowParts::trayMenu(&window);
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("设置Python路径"))
                item = a;
        QVERIFY(item);
        menu->popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // actionGeometry() is in the menu's coordinates, the same ones mouseClick() expects.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    } else {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButton_getFilePath")), Qt::LeftButton);
    }
    // Reset before the checks below, because a failing QVERIFY2 leaves the function at once.
    setConfigFilePathOverride(QString());
    QVERIFY2(seen, "no file dialog opened");
    // Printed ahead of the limits, so that all three figures are in the log even when the first
    // limit fails.
    qInfo("text contrast: Open %.2f, Cancel %.2f; plain pane %.2f", openContrast, cancelContrast, plain);
    QVERIFY2(openContrast >= 3.0, qPrintable(QString::number(openContrast)));
    QVERIFY2(cancelContrast >= 3.0, qPrintable(QString::number(cancelContrast)));
    QVERIFY2(plain >= 0.8, qPrintable(QString::number(plain)));
}

void tst_Theme::pushButtonHover()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    auto *key = new KeyButton(QStringLiteral("1"), &window);
    ok->setMinimumSize(160, 40);
    key->setMinimumSize(160, 40);
    layout->addWidget(ok);
    layout->addWidget(key);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The pointer is put near the left end, and underMouse() is awaited because the enter event
    // arrives through the event loop.
    QTest::mouseMove(ok, QPoint(20, ok->height() / 2));
    QTRY_VERIFY(ok->underMouse());
    QImage img = render(ok);
    // The button is drawn again at each try, since the hover colours may come a moment after the
    // pointer. The last picture stays in img for the message and for the check of the bottom end.
    QTRY_VERIFY2(near((img = render(ok)).pixel(8, 1), lightTop, 8), qPrintable(describe(img.pixel(8, 1))));
    QVERIFY2(near(img.pixel(8, img.height() - 2), lightBottom, 8), qPrintable(describe(img.pixel(8, img.height() - 2))));

    // The key under the mouse keeps its ground.
    QTest::mouseMove(key, QPoint(20, key->height() / 2));
    QTRY_VERIFY(key->underMouse());
    img = render(key);
    // The same pointer position over a KeyButton must leave the plain ground, with no light slate.
    QVERIFY2(near(img.pixel(8, 2), ground, 3), qPrintable(describe(img.pixel(8, 2))));
}

void tst_Theme::checkBoxIndicators_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<QColor>("textColour");
    const QColor text(0x3D, 0x3E, 0x42);
    const QColor warning(0xB7, 0x1C, 0x1C);
    QTest::newRow("unchecked") << false << false << ":/image/checkbox_unchecked.png" << text;
    QTest::newRow("checked") << true << false << ":/image/checkbox_checked.png" << text;
    // A key's box whose hotkey another program holds: only a ticked one
    // takes the warning colour.
    QTest::newRow("taken, ticked") << true << true << ":/image/checkbox_taken.png" << warning;
    QTest::newRow("taken, not ticked") << false << true << ":/image/checkbox_unchecked.png" << text;
}

void tst_Theme::checkBoxIndicators()
{
    QFETCH(bool, checked);
    QFETCH(bool, taken);
    QFETCH(QString, imagePath);
    QFETCH(QColor, textColour);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new ProbeCheckBox(QStringLiteral("Alt"), &window);
    box->setChecked(checked);
    // The property is set before the window is shown. A style sheet looks at properties when the
    // widget is polished, so a later change would need a new polish to be seen.
    if (taken)
        box->setProperty("hotkeyTaken", true);
    layout->addWidget(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect indicator = box->indicatorRect();
    // The loops below read exactly 20 by 20 pixels from the indicator and from the image, so the
    // size has to be right first.
    QCOMPARE(indicator.size(), QSize(20, 20));

    // The indicator is the image itself, drawn on the ground.
    QImage expected(20, 20, QImage::Format_ARGB32);
    // The image is partly transparent. Filled with the ground colour first, the expected picture
    // blends the same way as the box on screen.
    expected.fill(ground);
    {
        QPainter p(&expected);
        p.drawImage(0, 0, QImage(imagePath));
    }
    const QImage img = render(box);
    int worst = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            worst = qMax(worst, distance(img.pixel(indicator.topLeft() + QPoint(x, y)), expected.pixel(x, y)));
    // The worst of the 400 pixels decides, so a single wrong one fails. The 4 levels leave room
    // for rounding when edges are blended.
    QVERIFY2(worst <= 4, qPrintable(QString::number(worst)));

    // The text beside it: near-black, or the warning colour.
    const QRect textArea(indicator.right() + 1, 0, img.width() - indicator.right() - 1, img.height());
    QVERIFY(count(img, textArea, [&](QRgb c) { return near(c, textColour, 20); }) > 3);
    // Blue text is what other widgets show under this sheet; a box must not fall back to it,
    // ticked or not.
    QCOMPARE(count(img, textArea, isBlueInk), 0);
}

void tst_Theme::labelAndLineEdit()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("Python"), &window);
    auto *edit = new QLineEdit(QStringLiteral("/usr/bin/python3"), &window);
    edit->setMinimumWidth(200);
    layout->addWidget(label);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage labelImg = render(label);
    QVERIFY(count(labelImg, labelImg.rect(), [](QRgb c) { return near(c, QColor(0x3D, 0x3E, 0x42), 20); }) > 3);
    QCOMPARE(count(labelImg, labelImg.rect(), isBlueInk), 0);

    const QImage editImg = render(edit);
    // The middle of the top row lies on the border and away from the corners.
    const QRgb border = editImg.pixel(editImg.width() / 2, 0);
    QVERIFY2(near(border, QColor(0xC2, 0xCC, 0xD8), 12), qPrintable(describe(border)));
    QVERIFY(count(editImg, editImg.rect(), [](QRgb c) { return near(c, QColor(0x3D, 0x3E, 0x42), 20); }) > 3);
}

void tst_Theme::menuSheet()
{
    QMenu menu;
    menu.setStyleSheet(::menuSheet);
    QAction *first = menu.addAction(QStringLiteral("设置"));
    QAction *second = menu.addAction(QStringLiteral("退出"));
    QAction *greyed = menu.addAction(QStringLiteral("编辑"));
    greyed->setEnabled(false);
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Highlights the item without moving the mouse, so the picture does not depend on where the
    // pointer is.
    menu.setActiveAction(second);

    const QImage img = render(&menu);
    // The items' rectangles are in the menu's coordinates and therefore fit the picture from
    // render().
    const QRect plain = menu.actionGeometry(first);
    const QRect highlighted = menu.actionGeometry(second);

    // Blue text on the light grey-blue ground.
    QVERIFY2(near(img.pixel(plain.right() - 3, plain.center().y()), ground, 3), qPrintable(describe(img.pixel(plain.right() - 3, plain.center().y()))));
    QVERIFY(count(img, plain, isBlueInk) > 5);
    // No border around the menu.
    QCOMPARE(count(img, QRect(0, 0, img.width(), 1), [](QRgb c) { return !near(c, ground, 3); }), 0);

    // The highlighted item keeps the slate gradient, with light text.
    const QRgb hi = img.pixel(highlighted.left() + 3, highlighted.center().y());
    // The ends of the gradient differ by 16, 17 and 14 levels, so a point halfway down is about 8
    // or 9 from each and passes both tests. A flat fill in either end colour would be 17 from the
    // other and fail.
    QVERIFY2(distance(hi, slateTop.rgb()) <= 12 && distance(hi, slateBottom.rgb()) <= 12, qPrintable(describe(hi)));
    QVERIFY(count(img, highlighted, [](QRgb c) { return near(c, QColor(0xE7, 0xEC, 0xF0), 20); }) > 5);
    QCOMPARE(count(img, highlighted, isBlueInk), 0);
    // A greyed-out item has grey text, not the blue of the items that act.
    const QRect disabled = menu.actionGeometry(greyed);
    QCOMPARE(count(img, disabled, isBlueInk), 0);
    // Thin glyphs are mostly blended edge pixels, hence the wide tolerance. The ground cannot be
    // counted by mistake: its red, 0xD7, is 75 levels from 0x8C.
    QVERIFY(count(img, disabled, [](QRgb c) { return near(c, QColor(0x8C, 0x96, 0xA3), 24); }) > 5);
    menu.hide();
}

void tst_Theme::captionRendersChinese()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The empty lines between the characters leave gaps about a line high, which the search for
    // runs below needs to tell the glyphs apart.
    auto *caption = new QLabel(QStringLiteral("主\n\n键\n\n盘"), &window);
    caption->setStyleSheet(captionSheet);
    caption->setAlignment(Qt::AlignCenter);
    caption->setMinimumSize(32, 0);
    layout->addWidget(caption);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QFont font = caption->font();
    QCOMPARE(font.pointSize(), 16);
    // QFontInfo names the family really in use, which may be a fallback when the one asked for is
    // not installed. That one must cover Chinese.
    const QFontInfo info(font);
    QVERIFY2(QFontDatabase().writingSystems(info.family()).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(info.family()));
    const QFontMetrics metrics(font);
    for (const QChar ch : QStringLiteral("主键盘小"))
        QVERIFY2(metrics.inFontUcs4(ch.unicode()), qPrintable(QString(ch) + QStringLiteral(" in ") + info.family()));

    // Three lines of grey glyphs, one per character, and three different
    // shapes (a missing glyph would draw the same box three times).
    const QImage img = render(caption);
    // Ink is dark and nearly grey. The caption's colour, blended with the ground, comes to about
    // 133 to 135 in each channel and passes; the ground itself, with 228 in blue, is too light.
    auto ink = [](QRgb c) {
        return qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) < 175 &&
               qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c)) < 20;
    };
    // Gaps inside a glyph, as between its horizontal strokes, are bridged up to a third of the
    // line height. At a height of 27, a gap of 8 blank rows is joined and one of 9 starts a new
    // run.
    const auto runs = inkedRowRuns(img, img.rect(), ink, metrics.height() / 3);
    QCOMPARE(runs.size(), 3);
    QVector<QImage> glyphs;
    for (const auto &run : runs) {
        QVERIFY(run.second - run.first >= 10);
        // Both ends of a run are inclusive, hence the + 1: rows 5 to 25 make a picture 21 high.
        const QImage glyph = img.copy(0, run.first, img.width(), run.second - run.first + 1);
        QVERIFY(count(glyph, glyph.rect(), ink) >= 20);
        glyphs.append(glyph);
    }
    // Glyphs of different height count as different at once; those of equal height need at least
    // 20 clearly different pixels.
    QVERIFY(clearlyDifferent(glyphs[0], glyphs[1]) && clearlyDifferent(glyphs[1], glyphs[2]) &&
            clearlyDifferent(glyphs[0], glyphs[2]));
    QCOMPARE(count(img, img.rect(), isBlueInk), 0);
}

void tst_Theme::scrollBarArrows()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new QScrollBar(Qt::Vertical, &window);
    // The value stays at 0, so the handle sits at the top, right below the upper arrow, where it
    // is sampled further down.
    bar->setRange(0, 100);
    bar->setPageStep(10);
    bar->setFixedHeight(200);
    layout->addWidget(bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The squares searched for arrows are 10 wide and assume this width.
    QCOMPARE(bar->width(), 10);
    const QImage img = render(bar);
    // The handle's colour, 70 80 90, is only 16 levels from the arrow's 80 8A 96 and would pass
    // the tolerance of 30, so it is ruled out by name.
    auto triangle = [](QRgb c) { return qAlpha(c) > 120 && near(c, QColor(0x80, 0x8A, 0x96), 30) && !near(c, QColor(0x70, 0x80, 0x90), 4); };
    QVERIFY2(count(img, QRect(0, 0, 10, 10), triangle) >= 3, "no up arrow");
    QVERIFY2(count(img, QRect(0, 190, 10, 10), triangle) >= 3, "no down arrow");
    // Handle at the top of the groove, the page below it.
    QVERIFY2(near(img.pixel(5, 14), QColor(0x70, 0x80, 0x90), 6), qPrintable(describe(img.pixel(5, 14))));
    // Row 180 lies above the lower arrow, which takes rows 190 to 199, and far below the handle.
    QVERIFY2(near(img.pixel(5, 180), QColor(0xC2, 0xCC, 0xD8), 6), qPrintable(describe(img.pixel(5, 180))));
}

QTEST_MAIN(tst_Theme)
#include "tst_theme.moc"
