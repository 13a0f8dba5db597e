/*
 * Builds the actions once, ties each to a member function, and opens on the key's context menu
 * request after refreshing which items are enabled. The two target helpers decide both what is
 * greyed out and what an operation acts on. Operations ask them again when triggered, so a file
 * that vanishes while the menu is open makes them do nothing. Renaming, pasting, clearing and
 * storing options are handed to the key.
 */
#include "keys/KeyMenu.h"

#include "keys/KeyOptionsDialog.h"
#include "keys/PushButton.h"
#include "system/PlatformShell.h"

#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

KeyMenu::KeyMenu(PushButton *key) : QMenu(key), key(key)
{
    setStyleSheet(styleSheet());
    editItem = addItem("edit", tr("编辑"), &KeyMenu::edit);
    addItem("rename", tr("重命名"), &KeyMenu::rename);
    showInFolderItem = addItem("showInFolder", tr("打开所在文件夹"), &KeyMenu::showInFolder);
    copyPathItem = addItem("copyPath", tr("复制全路径"), &KeyMenu::copyPath);
    addItem("paste", tr("粘贴"), &KeyMenu::paste);
    addItem("delete", tr("删除"), &KeyMenu::remove);
    addItem("properties", tr("属性…"), &KeyMenu::showProperties);
    // Qt emits customContextMenuRequested only under this policy; without it popUp would never
    // run.
    key->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(key, &QWidget::customContextMenuRequested, this, &KeyMenu::popUp);
}

QString KeyMenu::styleSheet()
{
    // A greyed-out item must look it, which the one colour of the whole menu
    // would hide.
    return QStringLiteral("QMenu{border:0px solid #D7DBE4;border-radius:2px;color:#0000FF;background-color:#D7DBE4;}"
                          "QMenu::item:disabled{color:#8C96A3;}");
}

QAction *KeyMenu::addItem(const char *name, const QString &text, void (KeyMenu::*operation)())
{
    QAction *action = addAction(text);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, operation);
    return action;
}

void KeyMenu::popUp(const QPoint &at)
{
    // Items that would do nothing for this target are greyed out, looked at
    // each time: the file may have gone since.
    editItem->setEnabled(!editableTarget().isEmpty());
    showInFolderItem->setEnabled(!existingTarget().isEmpty());
    copyPathItem->setEnabled(!existingTarget().isEmpty());
    // The requested point is in the key's own coordinates, so it is mapped to the screen before
    // the menu moves there.
    move(key->menuFromKeyboard() ? key->mapToGlobal(at) : QCursor::pos());
    show();
}

QString KeyMenu::existingTarget() const
{
    const QString path = key->target();
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

QString KeyMenu::editableTarget() const
{
    // A folder passes existingTarget but is dropped here, so its edit item is grey while showing
    // and copying its path stay available.
    const QString path = existingTarget();
    return !path.isEmpty() && !QFileInfo(path).isDir() ? path : QString();
}

void KeyMenu::edit()
{
    const QString path = editableTarget();
    if (!path.isEmpty())
        PlatformShell::instance()->editFile(path);
}

void KeyMenu::rename()
{
    key->renameSolt();
}

void KeyMenu::showInFolder()
{
    const QString path = existingTarget();
    if (!path.isEmpty())
        PlatformShell::instance()->showItemInFolder(path);
}

void KeyMenu::copyPath()
{
    const QString path = existingTarget();
    if (!path.isEmpty())
        QGuiApplication::clipboard()->setText(path);
}

void KeyMenu::paste()
{
    key->paste();
}

void KeyMenu::remove()
{
    key->clearBinding();
}

void KeyMenu::showProperties()
{
    // One dialog per key: two would each hold their own copy of the options, and the one accepted
    // last would overwrite the other's.
    if (auto *open = KeyOptionsDialog::openFor(key)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto *dialog = new KeyOptionsDialog(key->target(), key->options(), key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog belongs to the window and may outlive the key. With the key as context object the
    // connection ends when the key is destroyed, so the lambda never reaches a dead key or menu.
    connect(dialog, &QDialog::accepted, key, [this, dialog] { key->setOptions(dialog->options()); });
    dialog->show();
}
