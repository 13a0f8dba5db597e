#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QPair>
#include <QVector>
#include <QWidget>
#include <functional>

class ContentScale;
class KeyHistory;
class PushButton;
class QPushButton;
class QAction;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QxtGlobalShortcut;
namespace Ui {
class Widget;
}

// The main window: two key grids, the tray icon and its menu, the window hotkeys.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    void saveWindowGeometry();
    void restoreWindowGeometry(bool fromConfig);
    static QRect defaultWindowGeometry();

    void clearAllKeys();
    void toggleWindow();
    void bringToFront();
    void quitApplication();

    // The user's side of the tray menu, also used by tests.
    void toggleKeypad(QAction *action);
    void toggleStartup(QAction *action);
    // As one step of the keys' history, which Ctrl+Z takes back.
    void resetSystemParameters();
    void showHelpPage();
    bool confirmDelete(const QString &message);

    // How the process ends; tests replace it to stay alive.
    static std::function<void(int)> &exitFunction();

    // The window's own hotkeys (createWindowHotkeys) as native keys and
    // flags, for start-up to hold them before the window exists.
    static QVector<QPair<quint32, quint32>> windowHotkeys();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initMainKeyboard();
    void initKeypad();
    void fillGrid(bool keypad);
    void fitToContent();
    void setKeyboardOrder();
    QRect placedOnScreen(const QRect &wanted);
    void fitContentTo(const QSize &room);
    void initTrayIcon();
    void initHistory();
    QList<PushButton *> allKeys() const;
    void resetNow();
    void addMenuAction(const QString &text, const std::function<void(QAction *)> &handler);
    void createWindowHotkeys();
    // True when the system holds the hotkey for us (after `configure`, when given).
    bool addWindowShortcut(const QString &keyText, const std::function<void()> &action,
                           const std::function<bool(QxtGlobalShortcut *)> &configure = {});
    void createCloseButton();
    QString helpPageAddress() const;
    void afterFirstPaint();
    void tellTakenHotkeys();
    // Shows an open dialog again, in front and active.
    static void bringBack(QWidget *dialog);

    Ui::Widget *ui = nullptr;
    PushButton *mainKeys[3][3] = {};
    PushButton *keypadKeys[3][3] = {};
    QSystemTrayIcon *trayIcon = nullptr;
    bool dragging = false;
    QPoint dragOffset;
    QMenu *trayMenuPtr = nullptr;
    bool painted = false;
    // The tray's dialogs while they are open.
    QPointer<QMessageBox> openConfirmation;
    bool choosingInterpreter = false;
    // The window hotkeys another program holds, as the start-up message names them.
    QStringList takenWindowHotkeys;
    QPushButton *closeButton = nullptr;
    // Owned here; not a QObject.
    ContentScale *contentScale = nullptr;
    KeyHistory *history = nullptr;
};
