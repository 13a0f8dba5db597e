#pragma once

#include "keys/HotkeyState.h"
#include "store/ConfigStore.h"

#include <QPoint>
#include <QPushButton>
#include <QString>

class KeyIconView;
class QCheckBox;
class QDrag;
class QLabel;
class QLineEdit;
class QxtGlobalShortcut;

// One key of a grid: a binding to a target, its alias, its hotkey.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    enum Modifier : unsigned int { AltModifier = 1, CtrlModifier = 2 };

    // A key with the binding the window read for it; every change is reported
    // to the configuration's store at once.
    PushButton(bool isKeypad, int number, const ConfigStore::KeyBinding &binding, QWidget *parent = nullptr);
    // A key on its own reads its binding from the store itself.
    explicit PushButton(bool isKeypad, int number, QWidget *parent = nullptr);

    // A new target starts with the options given (none, unless it came
    // from another key).
    void setTarget(const QString &target, const KeyOptions &options = KeyOptions());
    KeyOptions options() const { return launchOptions; }
    void setOptions(const KeyOptions &options);
    // The key's whole binding as the launcher takes it.
    ConfigStore::KeyBinding binding() const;
    void clearBinding();
    void paste();
    void finishRename();
    // Ends the rename without storing anything (Escape).
    void cancelRename();
    // No modifiers and no hotkey: both boxes unticked and whatever the key
    // holds given back to the system. Nothing is stored.
    void releaseHotkey();
    // Takes the binding as the file now holds it (an undo, a restored or
    // imported layout, an edit from outside). A key that already shows it
    // is left alone; the hotkey is asked for again only when the key's
    // modifiers changed or it had none. A key left without a target gives
    // its hotkey back, unless `keepHotkey` (it held it then, as after
    // "删除"). True when anything changed.
    bool applyBinding(const ConfigStore::KeyBinding &binding, bool keepHotkey = false);
    // Whether the key asks the system for a hotkey now.
    bool asksForHotkey() const { return hotkeyAnswer != HotkeyState::None; }

    enum class Activation { Click, Hotkey };
    // What a click or the hotkey does: launches the key's binding through the
    // Launcher; a file that has gone since it was bound turns the key into a
    // missing one, as at start-up, and the user is told. The hotkey of a key
    // without a target binds what the clipboard names.
    void activate(Activation how);

    // The hotkey text for a modifier set and a key number, e.g. "Alt+Ctrl+5".
    static QString hotkeyText(unsigned int modifiers, int number);
    // The modifiers stored for a key ("Alt|Ctrl") as Modifier bits.
    static unsigned int storedModifiers(const QString &shortcuts);
    static QStringList modifierNames(unsigned int modifiers);

    bool keypad() const { return isKeypad; }
    int keyNumber() const { return number; }
    QString target() const { return fullFilePath; }
    unsigned int modifierSet() const { return modifiers; }

    // What the system answered to the key's last registration.
    HotkeyState hotkeyState() const { return hotkeyAnswer; }
    // The key's hotkey as the user reads it ("Ctrl+Alt+5"); empty for none.
    QString hotkeyWords() const;
    // What hovering the key shows: the target, the hotkey and its state, or
    // how to bind an unbound key.
    QString toolTipText() const;

    // Shows the target's icon from now on, this one and every later one.
    // The window asks for it once it has been drawn: looking icons up is
    // kept off the way to the first picture. True when the key got one (an
    // unbound key has none).
    bool showIcons();

    // Whether the context menu last asked for came from the keyboard (the
    // Menu key, Shift+F10) rather than the mouse: it then stands at the key.
    bool menuFromKeyboard() const;

public Q_SLOTS:
    void renameSolt();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool closeRenameEditor();
    void createRenameEditor();
    void loadBinding(const ConfigStore::KeyBinding &binding);
    void buildKeyLayout();
    void bindGlobalShortcut();
    void updateShortcutScript();
    void registerHotkey();
    void modifierClicked(unsigned int value, bool checked);
    void saveModifiers();
    QString labelText() const;
    void releaseDrag();
    bool keyboardCommand(QKeyEvent *event);
    void focusNeighbour(Qt::Key direction);
    void setHotkeyAnswer(HotkeyState state);
    void refreshIcon();
    void targetGone();
    void showLabel();

    QxtGlobalShortcut *globalShortcut = nullptr;
    QLabel *aliasLabel = nullptr;
    QLineEdit *renameEdit = nullptr;
    int number = 0;
    unsigned int modifiers = 0;
    QString fullFilePath;
    QString alias;
    KeyOptions launchOptions;
    bool isKeypad = false;
    QPoint pressPos;
    QDrag *activeDrag = nullptr;
    QLabel *numberLabel = nullptr;
    bool renameEndedByReturn = false;
    bool lastMenuFromKeyboard = false;
    QCheckBox *altCheck = nullptr;
    QCheckBox *ctrlCheck = nullptr;
    KeyIconView *iconBox = nullptr;
    bool iconsShown = false;
    bool renaming = false;
    HotkeyState hotkeyAnswer = HotkeyState::None;
    // A stored target that was missing at start-up and its stored alias: the
    // binding stays in the file for a drive that comes back, but a new
    // target takes the alias away with it.
    QString unavailableTarget;
    QString unavailableAlias;
    KeyOptions unavailableOptions;
};
