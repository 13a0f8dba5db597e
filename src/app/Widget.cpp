#include "app/Widget.h"
#include "ui_Widget.h"

#include "store/ConfigDocument.h"
#include "store/ConfigStore.h"
#include "system/InterpreterDiscovery.h"
#include "app/ConfigWatcher.h"
#include "app/ContentScale.h"
#include "app/KeyHistory.h"
#include "app/LayoutMenu.h"
#include "app/InterpreterPrompt.h"
#include "system/Log.h"
#include "app/NoFocusDelegate.h"
#include "system/PlatformShell.h"
#include "keys/KeyMenu.h"
#include "keys/KeyShadow.h"
#include "keys/KeyToolTip.h"
#include "keys/PushButton.h"
#include "hotkeys/KeyCodes.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "app/ScriptPathSettingDialog.h"
#include "app/UiLanguage.h"
#include "system/Compositor.h"
#include "system/FreedMemory.h"
#include "system/UserNotice.h"
#include "system/common_functions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QtMath>
#include <cstdlib>
#include <memory>

namespace {
// Texts the tray menu's two alternating items compare with, translated.
const char *const kHideKeypad = QT_TRANSLATE_NOOP("Widget", "隐藏小键盘");
const char *const kShowKeypad = QT_TRANSLATE_NOOP("Widget", "显示小键盘");
const char *const kEnableStartup = QT_TRANSLATE_NOOP("Widget", "开机启动");
const char *const kDisableStartup = QT_TRANSLATE_NOOP("Widget", "禁止开机启动");

// The close button's side.
constexpr int kCloseButtonSize = 32;

// The least a window's content is scaled down to on a screen too small for
// it: below this its text would not be read.
constexpr qreal kLeastContentScale = 0.5;

// Key numbers of each grid, row by row from the top.
const int kMainNumbers[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
const int kKeypadNumbers[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};

// Our own page, in the language shown, is built into the executable, so a
// copy of the program alone has it; a browser needs a file, kept in the
// user's cache folder under the page's own name and written again only when
// this build's page differs. The copy is a fresh file renamed into place:
// whatever stands there (a link to some other file) is replaced, never
// written through. Empty when it cannot be written.
QString writeHelpPageCopy()
{
    QFile resource(UiLanguage::helpPageResource());
    if (!resource.open(QIODevice::ReadOnly)) {
        LOG_ERROR("the built-in help page is missing");
        return QString();
    }
    const QByteArray page = resource.readAll();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString path = folder + QLatin1Char('/') + QFileInfo(resource.fileName()).fileName();
    const QFileInfo info(path);
    QFile existing(path);
    if (info.isFile() && !info.isSymLink() && existing.open(QIODevice::ReadOnly)
        && existing.read(page.size() + 1) == page)
        return path;
    existing.close();

    QTemporaryFile copy(folder + QStringLiteral("/help-XXXXXX.html"));
    copy.setAutoRemove(false);
    if (!QDir().mkpath(folder) || !copy.open() || copy.write(page) != page.size() || !copy.flush()) {
        LOG_ERROR("failed to write the help page: %s: %s", qUtf8Printable(path), qUtf8Printable(copy.errorString()));
        copy.remove();
        return QString();
    }
    copy.close();
    if (info.isSymLink())
        LOG_WARNING("replacing a link in the help page's place: %s -> %s", qUtf8Printable(path),
                    qUtf8Printable(info.symLinkTarget()));
    // Removing a link removes the link, not its target; the rename never
    // replaces what may appear meanwhile.
    if ((info.isSymLink() || info.exists()) && !QFile::remove(path))
        LOG_WARNING("failed to remove the old help page: %s", qUtf8Printable(path));
    QFile written(copy.fileName());
    if (!written.rename(path)) {
        LOG_WARNING("failed to put the help page in place, opening it where it was written: %s: %s",
                    qUtf8Printable(path), qUtf8Printable(written.errorString()));
        return written.fileName();
    }
    return path;
}

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The room a grid's cell leaves around its key: the grid places each key
// inside the cell's text area, as its style (the style sheet's item padding)
// draws it.
QSize cellPadding(QTableWidget *table)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    option.rect = QRect(0, 0, 200, 200);
    QWidget probe;
    table->itemDelegate()->updateEditorGeometry(&probe, option, table->model()->index(0, 0));
    return option.rect.size() - probe.geometry().size();
}

// What a frame (border and padding, as its style sheet gives them) takes off
// a widget's size.
QSize takenByFrame(QWidget *widget)
{
    widget->ensurePolished();
    return widget->size() - widget->contentsRect().size();
}

// The screen a window with that geometry opens on: the one that holds its
// top-left corner, else the primary one.
QScreen *screenFor(const QRect &geometry)
{
    QScreen *screen = QGuiApplication::screenAt(geometry.topLeft());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Before a window is shown, a changed size of a widget inside it does not
// reach the layouts around it by itself (they keep what they measured).
void measureAgain(QWidget *window)
{
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->updateGeometry();
    for (QLayout *layout : window->findChildren<QLayout *>())
        layout->invalidate();
    if (window->layout())
        window->layout()->activate();
}

// Shows the keys' icons, one key a turn of the event loop, then calls back
// with the number of keys that got one.
void showIconsOneByOne(QObject *context, const std::shared_ptr<QVector<QPointer<PushButton>>> &keys, int withIcon,
                       const std::function<void(int)> &done)
{
    if (keys->isEmpty()) {
        done(withIcon);
        return;
    }
    const QPointer<PushButton> key = keys->takeFirst();
    if (key && key->showIcons())
        ++withIcon;
    QTimer::singleShot(0, context, [context, keys, withIcon, done] { showIconsOneByOne(context, keys, withIcon, done); });
}

// Calls back whenever a watched key's layout changes (a new name, a new font).
class LayoutWatch : public QObject
{
public:
    LayoutWatch(QObject *parent, std::function<void()> changed) : QObject(parent), changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed;
};
} // namespace

std::function<void(int)> &Widget::exitFunction()
{
    static std::function<void(int)> exitNow = [](int status) { std::exit(status); };
    return exitNow;
}

Widget::Widget(QWidget *parent)
    : QWidget(parent), contentScale(new ContentScale(this))
{
    dragOffset = QPoint(0, 0);
    dragging = false;
    ui = new Ui::Widget;
    ui->setupUi(this);
    setWindowOpacity(0.96);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // A tray program's window is seldom the active one: its keys explain
    // themselves on hovering all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    initMainKeyboard();
    initKeypad();
    setKeyboardOrder();
    fitToContent();
    // Of the font files read to measure the keys and captions, the first
    // paint needs the few glyphs it draws. The keys' menus measure their
    // items then (a hidden child gets its pending resize when its key is
    // first drawn); they all hold the same texts, so one measured now reads
    // the glyphs for all of them before the pages go.
    if (auto *menu = mainKeys[0][0]->findChild<KeyMenu *>())
        menu->sizeHint();
    // With them, what was done with once the keys were built: the
    // configuration's XML reader, the background's JPEG decoder, and the
    // image plugins tried on the icon file's picture.
    releaseStartUpPages({"libQt5Xml.so", "libjpeg.so", "libqjpeg.so", "libqgif.so", "libqsvg.so", "libQt5Svg.so",
                         "libqico.so"});
    auto *keysChanged = new LayoutWatch(this, [this] { fitToContent(); });
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (PushButton *key : {mainKeys[row][column], keypadKeys[row][column]})
                key->installEventFilter(keysChanged);
    initHistory();
    initTrayIcon();
    createWindowHotkeys();
    // Before the geometry: fitting the window to a small screen scales the
    // button with the rest.
    createCloseButton();
    restoreWindowGeometry(true);
    // Launches that need the Python interpreter ask for it through the window.
    new InterpreterPrompt(this);
    // Repainted when a compositing manager starts or stops (paintEvent).
    connect(Compositor::instance(), &Compositor::runningChanged, this, [this] { update(); });
}

Widget::~Widget()
{
    delete contentScale;
    delete ui;
}

// ---- key grids --------------------------------------------------------------

void Widget::initMainKeyboard()
{
    fillGrid(false);
}

void Widget::initKeypad()
{
    fillGrid(true);
}

void Widget::fillGrid(bool keypad)
{
    QTableWidget *table = keypad ? ui->tableWidget_2 : ui->tableWidget_1;
    table->setShowGrid(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The keys always fit (fitToContent): a grid never scrolls.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setItemDelegate(new NoFocusDelegate(table));
    // The keys take the focus, not the grid, and Tab goes from key to key
    // in the window's order, not from cell to cell of one grid.
    table->setFocusPolicy(Qt::NoFocus);
    table->setTabKeyNavigation(false);

    // Both grids are set up in key order 1 to 9: the keypad from its bottom row.
    // Each key gets its binding from the document read once at start-up.
    ConfigStore &store = ConfigStore::configuration();
    const int rows[3] = {keypad ? 2 : 0, 1, keypad ? 0 : 2};
    for (int row : rows) {
        for (int column = 0; column < 3; ++column) {
            const int number = keypad ? kKeypadNumbers[row][column] : kMainNumbers[row][column];
            auto *key = new PushButton(keypad, number, store.keyBinding(keypad, number));
            // Tab and the arrows move between the keys (setKeyboardOrder).
            key->setFocusPolicy(Qt::StrongFocus);
            (keypad ? keypadKeys : mainKeys)[row][column] = key;
            table->setCellWidget(row, column, key);
            key->setAttribute(Qt::WA_TranslucentBackground);
            auto *shadow = new KeyShadow(key);
            shadow->setColor(Qt::lightGray);
            shadow->setBlurRadius(8);
            key->setGraphicsEffect(shadow);
        }
    }
}

// The least sizes the window's layout must keep, so that the window is never
// smaller than its content. A grid lays its keys out at whatever size the
// grid has; it does not ask them how small they may get: each grid is given
// the least size at which all its keys keep their own minimum (whole "Alt"
// and "Ctrl" boxes). The constructor has it done again whenever a key's
// content changes.
void Widget::fitToContent()
{
    // The close button stands at the main caption's top-left corner, over
    // its centred text: the caption is high enough for the text to start
    // below the button.
    // (The text's own height: the label's size hint would hold the minimum
    // set here before.)
    QLabel *caption = ui->label_main;
    caption->ensurePolished(); // its style sheet sets the font
    const QRect text = caption->fontMetrics().boundingRect(QRect(), int(caption->alignment()), caption->text());
    const int captionText = text.height() + takenByFrame(caption).height() + 2 * caption->margin();
    const int closeSide = closeButton ? closeButton->height() : kCloseButtonSize;
    caption->setMinimumHeight(captionText + 2 * closeSide);

    for (const bool keypad : {false, true}) {
        QTableWidget *table = keypad ? ui->tableWidget_2 : ui->tableWidget_1;
        QSize cell(0, 0);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                if (PushButton *key = (keypad ? keypadKeys : mainKeys)[row][column])
                    // A push button's own hint knows only its text; the
                    // key's content is in its layout.
                    cell = cell.expandedTo(key->minimumSizeHint()).expandedTo(key->layout()->totalMinimumSize());
        cell += cellPadding(table);
        // The sections stretch over the headers' inside, hidden as they are,
        // which the window's sheet pads as well.
        const QSize frames = takenByFrame(table)
            + QSize(takenByFrame(table->horizontalHeader()).width(), takenByFrame(table->verticalHeader()).height());
        table->setMinimumSize(3 * cell.width() + frames.width(), 3 * cell.height() + frames.height());
    }
}

// Tab goes through the keys as they are seen: the main grid row by row from
// the top, then the keypad's (7 8 9 first), not in the order they were made.
void Widget::setKeyboardOrder()
{
    QWidget *previous = nullptr;
    for (const bool keypad : {false, true})
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                QWidget *key = (keypad ? keypadKeys : mainKeys)[row][column];
                if (previous)
                    QWidget::setTabOrder(previous, key);
                previous = key;
            }
}

QList<PushButton *> Widget::allKeys() const
{
    QList<PushButton *> keys;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (PushButton *key : {mainKeys[row][column], keypadKeys[row][column]})
                if (key)
                    keys << key;
    return keys;
}

void Widget::initHistory()
{
    ConfigStore &store = ConfigStore::configuration();
    history = new KeyHistory(store, [this] { return allKeys(); }, this);
    auto *undo = new QAction(tr("撤销"), this);
    undo->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    connect(undo, &QAction::triggered, history, &KeyHistory::undo);
    addAction(undo);
    auto *redo = new QAction(tr("重做"), this);
    redo->setShortcuts({QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), QKeySequence(Qt::CTRL + Qt::Key_Y)});
    connect(redo, &QAction::triggered, history, &KeyHistory::redo);
    addAction(redo);
    // Edits made to the file outside the program show on the keys.
    auto *watcher = new ConfigWatcher(store, this);
    connect(watcher, &ConfigWatcher::looked, history, &KeyHistory::settle);
}

void Widget::clearAllKeys()
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (mainKeys[row][column])
                mainKeys[row][column]->clearBinding();
    for (int row = 2; row >= 0; --row)
        for (int column = 0; column < 3; ++column)
            if (keypadKeys[row][column])
                keypadKeys[row][column]->clearBinding();
}

// ---- geometry and dragging --------------------------------------------------

QRect Widget::defaultWindowGeometry()
{
    const QRect area = availableArea();
    const int w = area.width();
    const int h = area.height();
    return QRect((w - w / 3) / 2, (h - h / 2) / 2, w / 3, h / 2);
}

void Widget::restoreWindowGeometry(bool fromConfig)
{
    QRect geometry = defaultWindowGeometry();
    if (fromConfig) {
        const QRect stored = ConfigStore::configuration().windowGeometry();
        const int x = stored.x();
        const int y = stored.y();
        const QRect area = availableArea();
        const int w = area.width();
        const int h = area.height();
        if (50 < x && x < w - 50 && 50 < y && y < h - 50)
            geometry = stored;
    }
    setGeometry(placedOnScreen(geometry));
}

// The geometry the window takes for the one asked for: whole on the screen
// it opens on, never smaller than its content needs, and moved no further
// than it must. Where even the content's least size does not fit, the
// content is scaled down until it does.
QRect Widget::placedOnScreen(const QRect &wanted)
{
    const QScreen *screen = screenFor(wanted);
    const QRect area = screen->availableGeometry();
    fitContentTo(area.size());
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    const QSize size = wanted.size().boundedTo(area.size()).expandedTo(least);
    // A scaled screen rounds the window's place and size to its own pixels
    // each on its own, which can take the window one pixel past the edge.
    const qreal ratio = screen->devicePixelRatio();
    auto place = [ratio](int at, int length, int start, int room) {
        if (length >= room)
            return start;
        at = qBound(start, at, start + room - length);
        while (at > start && qRound((at - start) * ratio) + qRound(length * ratio) > qFloor(room * ratio))
            --at;
        return at;
    };
    return QRect(place(wanted.x(), size.width(), area.x(), area.width()),
                 place(wanted.y(), size.height(), area.y(), area.height()), size.width(), size.height());
}

// The largest scale of the content, up to its own size, at which the
// window's least size fits the room. The fonts' sizes come in steps, so the
// scale is found again from what the last one gave.
void Widget::fitContentTo(const QSize &room)
{
    qreal factor = 1.0;
    bool fits = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        contentScale->apply(factor);
        fitToContent();
        measureAgain(this);
        const QSize least = minimumSizeHint();
        fits = least.width() <= room.width() && least.height() <= room.height();
        if (fits || factor <= kLeastContentScale)
            break;
        const qreal shortBy = qMin(qreal(room.width()) / least.width(), qreal(room.height()) / least.height());
        factor = qMax(kLeastContentScale, factor * qMin(shortBy, 0.98));
    }
    if (!fits)
        LOG_WARNING("the window does not fit the screen's %dx%d even with its content scaled by %.2f", room.width(),
                    room.height(), factor);
    else if (!qFuzzyCompare(factor, 1.0))
        LOG_INFO("the window's content is scaled by %.2f to fit the screen's %dx%d", factor, room.width(),
                 room.height());
}

void Widget::saveWindowGeometry()
{
    ConfigStore::configuration().setWindowGeometry(geometry());
}

void Widget::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton) {
        dragging = true;
        dragOffset = event->globalPos() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void Widget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && event->buttons() == Qt::LeftButton)
        move(event->globalPos() - dragOffset);
    QWidget::mouseMoveEvent(event);
}

void Widget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void Widget::keyPressEvent(QKeyEvent *event)
{
    // Escape puts the window away as closing it does (its geometry is kept).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Widget::closeEvent(QCloseEvent *event)
{
    saveWindowGeometry();
    event->ignore();
    hide();
    // Once the hide is through: what only the shown window needs goes (the
    // pictures cached for its next paint are made again then), and the heap
    // it freed goes back to the system.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            return;
        QPixmapCache::clear();
        returnFreedMemory();
    });
}

// Once the window is on the screen: the keys' icons, and the one message
// about hotkeys other programs hold. Neither delays the first picture.
void Widget::afterFirstPaint()
{
    // The picture just drawn may still wait in the connection to the display
    // server, sent only when the event loop next goes idle: out with it first.
    QGuiApplication::sync();
    // One key a turn of the event loop: looking an icon up reads the MIME
    // database and the icon theme, and a hotkey pressed meanwhile is served
    // between two keys rather than after all eighteen.
    auto keys = std::make_shared<QVector<QPointer<PushButton>>>();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (PushButton *key : {mainKeys[row][column], keypadKeys[row][column]})
                if (key)
                    keys->append(key);
    showIconsOneByOne(this, keys, 0, [this](int withIcon) {
        LOG_INFO("key icons shown: %d", withIcon);
        tellTakenHotkeys();
    });
}

void Widget::tellTakenHotkeys()
{
    QStringList taken;
    // Key order 1 to 9, main grid first, as the keys registered.
    for (const bool keypad : {false, true}) {
        for (int number = 1; number <= 9; ++number) {
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    const PushButton *key = (keypad ? keypadKeys : mainKeys)[row][column];
                    if (key && key->keyNumber() == number && key->hotkeyState() == HotkeyState::Refused)
                        taken << tr("%1：%2").arg(KeyToolTip::keyName(keypad, number), key->hotkeyWords());
                }
            }
        }
    }
    QStringList lines = taken;
    if (!taken.isEmpty())
        lines << tr("这些键的数字和勾选框标为红色：换一个组合，或关闭占用它的程序。");
    if (!takenWindowHotkeys.isEmpty()) {
        lines << takenWindowHotkeys;
        lines << tr("窗口可以从托盘图标打开，托盘菜单里也有“退出”。");
    }
    if (lines.isEmpty())
        return;
    UserNotice::post(KeyToolTip::takenText(), lines.join(QLatin1Char('\n')));
}

void Widget::paintEvent(QPaintEvent *event)
{
    if (!painted) {
        painted = true;
        QTimer::singleShot(0, this, &Widget::afterFirstPaint);
    }
    // The margins around the panels and the seam between them are the
    // window's own, translucent surface. Without a compositing manager X
    // shows them black: there they take the theme's opaque ground.
    if (!Compositor::instance()->isRunning()) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }
    QWidget::paintEvent(event);
}

void Widget::createCloseButton()
{
    auto *button = new QPushButton(ui->label_main);
    button->setFixedSize(kCloseButtonSize, kCloseButtonSize);
    // Escape does the same from the keyboard.
    button->setFocusPolicy(Qt::NoFocus);
    closeButton = button;
    button->setStyleSheet(QStringLiteral("border-image: url(:/image/close-hover.png);"));
    connect(button, &QPushButton::clicked, this, &QWidget::close);
}

// ---- tray icon and menu -----------------------------------------------------

void Widget::initTrayIcon()
{
    trayIcon = new QSystemTrayIcon(this);
    // The picture the application has already read for its windows.
    const QIcon icon = QApplication::windowIcon();
    trayIcon->setIcon(icon.isNull() ? QIcon(QStringLiteral(":/pellora.ico")) : icon);
    trayIcon->setVisible(true);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        LOG_INFO("no system tray on this desktop: Ctrl+Alt+0 shows the window");
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    bringToFront();
            });

    connect(UserNotice::instance(), &UserNotice::posted, trayIcon,
            [this](const QString &title, const QString &text) { trayIcon->showMessage(title, text); });

    trayMenuPtr = new QMenu;
    trayMenuPtr->setStyleSheet(KeyMenu::styleSheet());
    trayIcon->setContextMenu(trayMenuPtr);

    addMenuAction(tr("设置"), [this](QAction *) { bringToFront(); });
    // One dialog of each kind at a time: the menu stays usable while one is
    // open, and another click brings the open one back instead of stacking
    // a new one on it.
    addMenuAction(tr("设置Python路径"), [this](QAction *) {
        if (choosingInterpreter) {
            for (QFileDialog *dialog : findChildren<QFileDialog *>()) {
                if (dialog->isVisible())
                    bringBack(dialog);
            }
            return;
        }
        const QScopedValueRollback<bool> choosing(choosingInterpreter, true);
        setInterpreterPath(this);
    });
    addMenuAction(tr("帮助"), [this](QAction *) { showHelpPage(); });
    addMenuAction(tr("清空所有设置"), [this](QAction *) {
        if (openConfirmation) {
            bringBack(openConfirmation);
            return;
        }
        if (confirmDelete(tr("删除后,数据不可恢复，确定删除吗?")))
            history->perform(tr("清空所有设置"), tr("所有按键的设置已清空。"), [this] { clearAllKeys(); });
    });
    addMenuAction(tr(kHideKeypad), [this](QAction *action) { toggleKeypad(action); });
    // Named from the registration itself, so the menu never states the opposite.
    addMenuAction(AutostartRegistration::instance()->isRegistered() ? tr(kDisableStartup) : tr(kEnableStartup),
                  [this](QAction *action) { toggleStartup(action); });
    addMenuAction(tr("重置系统参数"), [this](QAction *) { resetSystemParameters(); });
    addMenuAction(tr("退出"), [this](QAction *) { quitApplication(); });
    new LayoutMenu(this, history, trayMenuPtr, trayMenuPtr->actions().constLast());
}

// Shown, and in front of whatever covers it, with the focus: asked for from
// the tray, the user wants to work with it now.
void Widget::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void Widget::addMenuAction(const QString &text, const std::function<void(QAction *)> &handler)
{
    auto *action = new QAction(text, this);
    trayMenuPtr->addAction(action);
    connect(action, &QAction::triggered, action, [handler, action] { handler(action); });
}

bool Widget::confirmDelete(const QString &message)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("提示"));
    box.setText(message);
    auto *ok = new QPushButton(tr("确定"));
    auto *cancel = new QPushButton(tr("取消"));
    box.addButton(ok, QMessageBox::AcceptRole);
    box.addButton(cancel, QMessageBox::RejectRole);
    openConfirmation = &box;
    // What cannot be undone is never the answer Enter gives.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void Widget::bringBack(QWidget *dialog)
{
    dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void Widget::toggleKeypad(QAction *action)
{
    const bool hide = action->text() == tr(kHideKeypad);
    action->setText(hide ? tr(kShowKeypad) : tr(kHideKeypad));
    ui->widget_keypad->setVisible(!hide);
    ConfigStore::configuration().setKeypadHidden(hide);
}

void Widget::toggleStartup(QAction *action)
{
    const bool enable = action->text() == tr(kEnableStartup);
    action->setText(enable ? tr(kDisableStartup) : tr(kEnableStartup));
    ConfigStore::configuration().setStartupFlag(enable);
    setStartup(enable);
}

void Widget::resetSystemParameters()
{
    history->perform(tr("重置系统参数"), tr("系统参数已重置，所有按键已清空。"), [this] { resetNow(); });
}

void Widget::resetNow()
{
    writeDefaultConfig();
    discoverInterpreters();
    setGeometry(placedOnScreen(defaultWindowGeometry()));
    clearAllKeys();
    // The new document holds no modifiers: the boxes and the hotkeys follow
    // it now, as they would after a restart.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (PushButton *key : {mainKeys[row][column], keypadKeys[row][column]})
                if (key)
                    key->releaseHotkey();
}

QString Widget::helpPageAddress() const
{
    const QString configured = ConfigStore::configuration().helpPage();
    if (!configured.trimmed().isEmpty())
        return configured;
    const QString page = writeHelpPageCopy();
    return page.isEmpty() ? QString() : QUrl::fromLocalFile(page).toString();
}

void Widget::showHelpPage()
{
    const QString address = helpPageAddress();
    if (!address.isEmpty())
        PlatformShell::instance()->openUrl(address);
}

// ---- window hotkeys ---------------------------------------------------------

bool Widget::addWindowShortcut(const QString &keyText, const std::function<void()> &action,
                               const std::function<bool(QxtGlobalShortcut *)> &configure)
{
    auto *shortcut = new QxtGlobalShortcut(this);
    bool registered = shortcut->setShortcut(QKeySequence(keyText, QKeySequence::NativeText));
    if (configure)
        registered = configure(shortcut);
    connect(shortcut, &QxtGlobalShortcut::activated, shortcut, [action] { action(); });
    return registered;
}

QVector<QPair<quint32, quint32>> Widget::windowHotkeys()
{
    // The combinations createWindowHotkeys() asks for: Ctrl+Alt+Q, and
    // Ctrl+Alt+0 of the main row and of the keypad.
    const quint32 flags = HotkeyFlag::Control | HotkeyFlag::Alt;
    return {{VirtualKey::LetterA + quint32('Q' - 'A'), flags},
            {VirtualKey::Digit0, flags},
            {VirtualKey::keypadKey(0), flags}};
}

void Widget::createWindowHotkeys()
{
    // What the start-up message names when another program holds it.
    auto note = [this](bool registered, const QString &hotkey, const QString &purpose) {
        if (!registered)
            takenWindowHotkeys << tr("%1：%2").arg(purpose, hotkey);
    };
    note(addWindowShortcut(QStringLiteral("Ctrl+Alt+Q"), [this] { quitApplication(); }),
         QStringLiteral("Ctrl+Alt+Q"), tr("退出"));
    note(addWindowShortcut(QStringLiteral("Ctrl+Alt+0"), [this] { toggleWindow(); }), QStringLiteral("Ctrl+Alt+0"),
         tr("显示/隐藏窗口"));
    // The keypad's 0. Kept as documented: this object first asks for the main
    // row's Ctrl+Alt+0 as well, which the previous one holds, so every start
    // logs that one refused registration; the configure step then gives it
    // the keypad's 0 with the same modifiers.
    note(addWindowShortcut(QStringLiteral("Ctrl+Alt+0"), [this] { toggleWindow(); },
                           [](QxtGlobalShortcut *shortcut) {
                               return shortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+0"),
                                                                         QKeySequence::NativeText),
                                                            VirtualKey::keypadKey(0));
                           }),
         KeyToolTip::hotkeyInWords(true, 0, 3u), tr("显示/隐藏窗口"));
}

void Widget::toggleWindow()
{
    saveWindowGeometry();
    if (isVisible())
        close();
    else
        showNormal();
}

void Widget::quitApplication()
{
    saveWindowGeometry();
    if (trayIcon)
        trayIcon->hide();
    exitFunction()(0);
}
