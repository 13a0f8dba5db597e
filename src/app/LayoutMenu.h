#pragma once

#include <QObject>
#include <QString>

class KeyHistory;
class QAction;
class QMenu;
class QWidget;

// The tray's "布局" submenu: a layout written to a file, read from one, and
// an earlier version of the keys from the backups. Every change it makes is
// a step of the keys' history.
class LayoutMenu : public QObject
{
    Q_OBJECT

public:
    // Inserted into the tray menu before `before`.
    LayoutMenu(QWidget *window, KeyHistory *history, QMenu *trayMenu, QAction *before);

    void exportLayout();
    void importLayout();
    void restoreBackup();

private:
    // A file dialog of the toolkit's own, the same on every desktop; empty
    // when cancelled.
    QString chooseFile(bool saving);
    bool confirmImport(const QString &path, const QStringList &changes);

    QWidget *window;
    KeyHistory *history;
    QMenu *menu;
};
