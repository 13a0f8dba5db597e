/*
 * Fills a tray submenu with three commands that move key layouts between the configuration and
 * files. Export goes one way: the configuration's document is turned into bytes and saved where
 * the user says. Import and restore go the other way: each reads a file into a local KeyLayout and
 * hands it to the history's replaceKeys, the one call here that changes keys. A cancelled dialog
 * or an unreadable file returns before that call. The order is to settle the history first, then
 * look at the document or the backups.
 */
#include "app/LayoutMenu.h"

#include "app/KeyHistory.h"
#include "keys/KeyToolTip.h"
#include "keys/PushButton.h"
#include "keys/TargetText.h"
#include "store/ConfigSchema.h"
#include "store/ConfigStore.h"
#include "store/LayoutBackups.h"
#include "store/LayoutFile.h"
#include "system/Log.h"
#include "system/UserNotice.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace {

// A key's binding as the confirmation names it.
QString bindingWords(const ConfigStore::Attributes &attributes)
{
    // The target decides whether a key counts as bound: with an empty target the alias is ignored
    // and the key reads as empty. With target /opt/ed and alias Editor the result is "Editor
    // (/opt/ed)"; an alias of blanks is trimmed away and leaves the path alone.
    const QString target = KeyLayout::attribute(attributes, ConfigSchema::Attribute::fullFilePath());
    if (target.isEmpty())
        return QCoreApplication::translate("LayoutMenu", "（空）");
    const QString alias = KeyLayout::attribute(attributes, ConfigSchema::Attribute::alias()).trimmed();
    return alias.isEmpty() ? QDir::toNativeSeparators(target)
                           : QStringLiteral("%1 (%2)").arg(alias, QDir::toNativeSeparators(target));
}

// "主键盘 5：旧 → 新" for each key the layout changes.
QStringList describeChanges(const KeyLayout &now, const KeyLayout &incoming)
{
    QStringList lines;
    // Only keys found in this difference get a line, so an empty list means there is nothing to
    // import; importLayout relies on that.
    const KeyLayout changing = incoming.differingFrom(now);
    // The loops fix the order of the lines: 1 to 9 with keypad false, then 1 to 9 with keypad
    // true, whatever order the file has.
    for (const bool keypad : {false, true}) {
        for (int number = 1; number <= 9; ++number) {
            const KeyLayout::Element *element = changing.find(ConfigSchema::keyPath(keypad, number));
            if (!element)
                continue;
            // Null when the present layout has no element for this key; the old side is then
            // worded from an empty attribute set.
            const KeyLayout::Element *was = now.find(element->path);
            lines << QCoreApplication::translate("LayoutMenu", "%1：%2 → %3")
                         .arg(KeyToolTip::keyName(keypad, number),
                              was ? bindingWords(was->attributes) : bindingWords({}),
                              bindingWords(element->attributes));
        }
    }
    return lines;
}

// Lists the keys whose hotkey was refused, to be appended to a notice. The text brings its own
// leading line break and is empty when none was refused, so callers add it without a check.
QString takenLines(const QList<PushButton *> &keys)
{
    QStringList taken;
    for (const PushButton *key : keys)
        if (key->hotkeyState() == HotkeyState::Refused)
            taken << QCoreApplication::translate("LayoutMenu", "%1：%2")
                         .arg(KeyToolTip::keyName(key->keypad(), key->keyNumber()), key->hotkeyWords());
    if (taken.isEmpty())
        return QString();
    return QLatin1Char('\n') + KeyToolTip::takenText() + QLatin1Char('\n') + taken.join(QLatin1Char('\n'));
}

} // namespace

LayoutMenu::LayoutMenu(QWidget *window, KeyHistory *history, QMenu *trayMenu, QAction *before)
    : QObject(window), window(window), history(history), menu(new QMenu(tr("布局"), trayMenu))
{
    // The tray menu is the submenu's parent and deletes it, while this object belongs to the
    // window.
    trayMenu->insertMenu(before, menu);
    connect(menu->addAction(tr("导出布局…")), &QAction::triggered, this, &LayoutMenu::exportLayout);
    connect(menu->addAction(tr("导入布局…")), &QAction::triggered, this, &LayoutMenu::importLayout);
    connect(menu->addAction(tr("恢复备份…")), &QAction::triggered, this, &LayoutMenu::restoreBackup);
}

QString LayoutMenu::chooseFile(bool saving)
{
    QFileDialog dialog(window, saving ? tr("导出布局") : tr("导入布局"), QDir::homePath(),
                       tr("Pellora 布局 (*.xml config);;所有文件 (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (saving) {
        // Added when the typed name has no extension: "mine" becomes "mine.xml".
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.selectFile(QStringLiteral("pellora-layout.xml"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void LayoutMenu::exportLayout()
{
    const QString path = chooseFile(true);
    if (path.isEmpty())
        return;
    ConfigStore &store = ConfigStore::configuration();
    store.loadOrRecover();
    const QByteArray bytes = LayoutFile::write(store.document(), QDir::homePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
    // leaves an earlier file of that name as it was.
    QSaveFile file(path);
    // The order matters: a short write stops the chain before commit, and the unfinished file is
    // then discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        LOG_ERROR("failed to export the layout: %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        QMessageBox::warning(window, tr("导出布局"),
                             tr("布局无法写入：%1\n%2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    LOG_INFO("layout exported to %s", qUtf8Printable(path));
    UserNotice::post(tr("导出布局"), tr("布局已导出到：%1").arg(QDir::toNativeSeparators(path)));
}

bool LayoutMenu::confirmImport(const QString &path, const QStringList &changes)
{
    QMessageBox box(QMessageBox::Question, tr("导入布局"),
                    tr("导入 %1 将改变这些按键：\n\n%2\n\n导入吗?")
                        .arg(QDir::toNativeSeparators(path), changes.join(QLatin1Char('\n'))),
                    QMessageBox::NoButton, window);
    // The box takes ownership of both buttons in addButton, so they are not deleted here.
    auto *ok = new QPushButton(tr("导入"));
    auto *cancel = new QPushButton(tr("取消"));
    box.addButton(ok, QMessageBox::AcceptRole);
    box.addButton(cancel, QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape or closing the window counts as this button, so only a press of the import button,
    // which Enter also triggers, returns true.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void LayoutMenu::importLayout()
{
    const QString path = chooseFile(false);
    if (path.isEmpty())
        return;
    // Filled apart from the live keys, so a file that fails to read changes nothing.
    KeyLayout incoming;
    QString reason;
    if (!LayoutFile::read(path, QDir::homePath(), &incoming, &reason)) {
        LOG_WARNING("layout not imported: %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
        QMessageBox::warning(window, tr("导入布局"),
                             tr("没有导入，按键保持原样。\n%1\n%2").arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    ConfigStore &store = ConfigStore::configuration();
    // Must come before the document is loaded and compared, so that the changes shown are measured
    // against the settled keys.
    history->settle();
    store.loadOrRecover();
    const QStringList changes = describeChanges(KeyLayout::keysOf(store.document()), incoming);
    // Stops before replaceKeys, so an identical layout asks no question and makes no call to the
    // history.
    if (changes.isEmpty()) {
        QMessageBox::information(window, tr("导入布局"), tr("布局中的按键与现在的相同，没有改变。"));
        return;
    }
    if (!confirmImport(path, changes))
        return;
    // The returned buttons are examined after the replacement, for the refused hotkeys in the
    // notice. The count shown to the user comes from the confirmed list instead.
    const QList<PushButton *> changed = history->replaceKeys(incoming, tr("导入布局"));
    LOG_INFO("layout imported from %s: %d key(s) changed", qUtf8Printable(path), changed.size());
    UserNotice::post(tr("导入布局"), tr("已导入布局，%1 个按键改变。").arg(changes.size()) + QLatin1Char('\n')
                                         + KeyHistory::undoHint() + takenLines(changed));
}

void LayoutMenu::restoreBackup()
{
    history->settle();
    // This local list serves the whole method: the rows are built from it in order, and the chosen
    // row is looked up in it again.
    const QVector<LayoutBackups::Entry> backups = LayoutBackups::list();
    if (backups.isEmpty()) {
        QMessageBox::information(window, tr("恢复备份"),
                                 tr("还没有备份。按键改变之前，原来的设置会自动备份到：%1")
                                     .arg(QDir::toNativeSeparators(LayoutBackups::folder())));
        return;
    }
    QStringList items;
    // Numbered: two versions within a second would read alike.
    for (const LayoutBackups::Entry &entry : backups)
        items << tr("%1.  %2    %3 个按键")
                     .arg(items.size() + 1)
                     .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                     .arg(entry.boundKeys);
    QInputDialog dialog(window);
    dialog.setWindowTitle(tr("恢复备份"));
    dialog.setLabelText(tr("选择要恢复的版本（按键改变之前自动保存）："));
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setComboBoxItems(items);
    dialog.setOkButtonText(tr("恢复"));
    dialog.setCancelButtonText(tr("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog returns the row's text, not its index. The leading number makes each row unique,
    // so the search finds the right one: the row starting with "3." gives 2, which is
    // backups.at(2).
    const int chosen = items.indexOf(dialog.textValue());
    if (chosen < 0 || chosen >= backups.size())
        return;
    const LayoutBackups::Entry &entry = backups.at(chosen);
    KeyLayout keys;
    QString reason;
    // The backup's content is read only now, after the choice; if that fails, the keys have not
    // been touched.
    if (!LayoutFile::read(entry.path, QDir::homePath(), &keys, &reason)) {
        QMessageBox::warning(window, tr("恢复备份"),
                             tr("这个备份无法读取，按键保持原样。\n%1\n%2")
                                 .arg(QDir::toNativeSeparators(entry.path), reason));
        return;
    }
    // No list of changes is confirmed here, unlike in importLayout; the notice below gives the
    // undo hint instead.
    const QList<PushButton *> changed = history->replaceKeys(keys, tr("恢复备份"));
    LOG_INFO("backup restored: %s: %d key(s) changed", qUtf8Printable(entry.path), changed.size());
    UserNotice::post(tr("恢复备份"),
                     tr("已恢复 %1 的备份。").arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         + QLatin1Char('\n') + KeyHistory::undoHint() + takenLines(changed));
}
