#pragma once

#include <QPoint>
#include <QPushButton>
#include <QString>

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

    explicit PushButton(bool isKeypad, int number, QWidget *parent = nullptr);

    void setTarget(const QString &target);
    void clearBinding();
    void paste();
    void finishRename();

    QString keyAttribute(const QString &name) const;
    void setKeyAttribute(const QString &name, const QString &value) const;

    // Launches a target by its kind through the Launcher; returns once it is
    // handed to the system.
    static void runScript(const QString &target);

    // The hotkey text for a modifier set and a key number, e.g. "Alt+Ctrl+5".
    static QString hotkeyText(unsigned int modifiers, int number);
    static QStringList modifierNames(unsigned int modifiers);

    bool keypad() const { return isKeypad; }
    int keyNumber() const { return number; }
    QString target() const { return fullFilePath; }
    QString aliasText() const { return alias; }
    unsigned int modifierSet() const { return modifiers; }
    QLabel *label() const { return aliasLabel; }
    QLineEdit *renameEditor() const { return renameEdit; }
    QxtGlobalShortcut *hotkey() const { return globalShortcut; }
    QCheckBox *altBox() const { return altCheck; }
    QCheckBox *ctrlBox() const { return ctrlCheck; }

public Q_SLOTS:
    void renameSolt();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createRenameEditor();
    void loadBinding();
    void buildKeyLayout();
    void bindGlobalShortcut();
    void updateShortcutScript();
    void modifierClicked(unsigned int value, bool checked);
    void saveModifiers();
    void onHotkeyActivated();
    QString labelText() const;
    void releaseDrag();

    QxtGlobalShortcut *globalShortcut = nullptr;
    QLabel *aliasLabel = nullptr;
    QLineEdit *renameEdit = nullptr;
    int number = 0;
    unsigned int modifiers = 0;
    QString fullFilePath;
    QString alias;
    bool isKeypad = false;
    QPoint pressPos;
    QDrag *activeDrag = nullptr;
    QCheckBox *altCheck = nullptr;
    QCheckBox *ctrlCheck = nullptr;
};
