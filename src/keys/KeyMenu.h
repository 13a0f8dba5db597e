#pragma once

#include <QMenu>

class PushButton;

// A key's context menu: it builds its items and carries them out for its key.
// Each item is named by its action (objectName): "edit", "rename",
// "showInFolder", "copyPath", "paste", "delete", "properties".
class KeyMenu : public QMenu
{
    Q_OBJECT

public:
    // Becomes the key's child and opens on its context menu requests.
    explicit KeyMenu(PushButton *key);

    // Blue text on the light grey-blue ground, shared with the tray menu.
    static QString styleSheet();

    // Opens the key's properties dialog, or brings its open one back.
    void showProperties();

private:
    QAction *addItem(const char *name, const QString &text, void (KeyMenu::*operation)());
    void popUp(const QPoint &at);
    // The key's target while it exists; a text editor opens files, a
    // folder is shown by its own item.
    QString existingTarget() const;
    QString editableTarget() const;

    void edit();
    void rename();
    void showInFolder();
    void copyPath();
    void paste();
    void remove();

    PushButton *key;
    QAction *editItem = nullptr;
    QAction *showInFolderItem = nullptr;
    QAction *copyPathItem = nullptr;
};
