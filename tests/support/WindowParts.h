#pragma once

#include "keys/KeyIconView.h"
#include "keys/PushButton.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTableWidget>

// The parts of the window and of a key, found as the program builds them: the
// form's object names, a key's cell in its grid, a box by the text it shows.
// Nothing here needs an accessor in the program's headers.
namespace WindowParts {

// A widget of the form by its object name ("label_main", "widget_keypad", ...).
template <typename T = QWidget>
T *named(const QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

// The main keyboard's grid ("tableWidget_1") or the keypad's ("tableWidget_2").
inline QTableWidget *grid(const QWidget *window, bool keypad)
{
    return named<QTableWidget>(window, keypad ? "tableWidget_2" : "tableWidget_1");
}

inline PushButton *mainKey(const QWidget *window, int row, int column)
{
    return qobject_cast<PushButton *>(grid(window, false)->cellWidget(row, column));
}

inline PushButton *keypadKey(const QWidget *window, int row, int column)
{
    return qobject_cast<PushButton *>(grid(window, true)->cellWidget(row, column));
}

inline QSystemTrayIcon *tray(const QWidget *window)
{
    return window->findChild<QSystemTrayIcon *>();
}

// The tray menu has no parent: it is the tray icon's context menu.
inline QMenu *trayMenu(const QWidget *window)
{
    QSystemTrayIcon *icon = tray(window);
    return icon ? icon->contextMenu() : nullptr;
}

// A key's modifier box by its text, "Alt" or "Ctrl".
inline QCheckBox *box(const PushButton *key, const QString &text)
{
    const QList<QCheckBox *> boxes = key->findChildren<QCheckBox *>();
    for (QCheckBox *b : boxes)
        if (b->text() == text)
            return b;
    return nullptr;
}

inline QCheckBox *altBox(const PushButton *key)
{
    return box(key, QStringLiteral("Alt"));
}

inline QCheckBox *ctrlBox(const PushButton *key)
{
    return box(key, QStringLiteral("Ctrl"));
}

// The label that shows the key's name.
inline QLabel *nameLabel(const PushButton *key)
{
    return key->findChild<QLabel *>(QStringLiteral("keyName"));
}

// The inline editor of a rename.
inline QLineEdit *renameEditor(const PushButton *key)
{
    return key->findChild<QLineEdit *>();
}

// The view of the target's icon.
inline KeyIconView *iconView(const PushButton *key)
{
    return key->findChild<KeyIconView *>();
}

// An item of a key's menu by its action: "edit", "rename", "showInFolder",
// "copyPath", "paste", "delete", "properties".
inline QAction *keyMenuItem(const PushButton *key, const char *action)
{
    const auto menus = key->findChildren<QMenu *>();
    if (menus.isEmpty())
        return nullptr;
    return menus.first()->findChild<QAction *>(QLatin1String(action), Qt::FindDirectChildrenOnly);
}

} // namespace WindowParts
