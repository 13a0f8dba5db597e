#include "app/KeyHistory.h"

#include "app/KeyLayoutCommand.h"
#include "keys/PushButton.h"
#include "store/ConfigStore.h"
#include "store/LayoutBackups.h"
#include "system/Log.h"
#include "system/UserNotice.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <QUndoStack>

KeyHistory::KeyHistory(ConfigStore &store, std::function<QList<PushButton *>()> keys, QObject *parent)
    : QObject(parent), store(store), keys(std::move(keys)), undoStack(new QUndoStack(this))
{
    store.loadOrRecover();
    last = KeyLayout::ofDocument(store.document());
    lastBytes = store.fileBytes();
    lastAsking = askingNow();
    store.setChangeListener([this](bool fromDisk) { storeChanged(fromDisk); });
}

KeyHistory::~KeyHistory()
{
    store.setChangeListener({});
}

QString KeyHistory::undoHint()
{
    return tr("在窗口中按 Ctrl+Z 可以恢复。");
}

void KeyHistory::storeChanged(bool fromDisk)
{
    (fromDisk ? sawRead : sawSave) = true;
    // Called with the store locked: the look comes once the change is done,
    // and the parts of one command (a swap, a clear-all) make one step.
    if (lookPending)
        return;
    lookPending = true;
    QTimer::singleShot(0, this, [this] {
        if (lookPending)
            settle();
    });
}

void KeyHistory::settle()
{
    lookPending = false;
    const bool fromDisk = sawRead;
    sawRead = false;
    sawSave = false;
    const KeyLayout now = KeyLayout::ofDocument(store.document());
    const KeyLayout after = now.differingFrom(last);
    if (after.touchesKeys()) {
        keepBackup();
        if (fromDisk) {
            LOG_INFO("the configuration file changed outside the program; the keys show it");
        } else {
            const KeyLayout before = last.differingFrom(now);
            undoStack->push(new KeyLayoutCommand(this, pendingLabel.isEmpty() ? tr("更改按键") : pendingLabel,
                                                 before, lastAsking, after, askingNow()));
        }
        // The program's own changes came from the keys, which show them
        // already; putting the document back on them would undo a change the
        // file could not take yet (it is kept, and written once it reads).
        if (fromDisk)
            refreshKeys();
    }
    last = now;
    lastBytes = store.fileBytes();
    lastAsking = askingNow();
}

void KeyHistory::perform(const QString &label, const QString &notice, const std::function<void()> &command)
{
    // What changed before belongs to a step of its own.
    settle();
    const QScopedValueRollback<QString> named(pendingLabel, label);
    const int steps = undoStack->index();
    command();
    settle();
    if (undoStack->index() != steps && !notice.isEmpty())
        UserNotice::post(label, notice + QLatin1Char('\n') + undoHint());
}

QList<PushButton *> KeyHistory::replaceKeys(const KeyLayout &keyElements, const QString &label)
{
    settle();
    const KeyLayout before = last;
    const Asking askingBefore = lastAsking;
    // Keys a layout leaves without a target ask for no hotkey.
    const QList<PushButton *> changed = apply(keyElements, Asking());
    const KeyLayout was = before.differingFrom(last);
    if (!was.isEmpty())
        undoStack->push(
            new KeyLayoutCommand(this, label, was, askingBefore, last.differingFrom(before), lastAsking));
    return changed;
}

void KeyHistory::undo()
{
    settle();
    undoStack->undo();
}

void KeyHistory::redo()
{
    settle();
    undoStack->redo();
}

QList<PushButton *> KeyHistory::apply(const KeyLayout &elements, const Asking &asking)
{
    if (elements.touchesKeys() && !elements.differingFrom(last).isEmpty())
        keepBackup();
    store.replaceAttributes(elements.forStore());
    const QList<PushButton *> changed = refreshKeys(&elements, &asking);
    last = KeyLayout::ofDocument(store.document());
    lastBytes = store.fileBytes();
    lastAsking = askingNow();
    lookPending = false;
    sawRead = false;
    sawSave = false;
    return changed;
}

namespace {
QString pathOf(const PushButton *key)
{
    return KeyLayout::keyPaths().value((key->keypad() ? 9 : 0) + key->keyNumber() - 1).join(QLatin1Char('/'));
}
} // namespace

QList<PushButton *> KeyHistory::refreshKeys(const KeyLayout *applied, const Asking *asking)
{
    QList<PushButton *> changed;
    for (PushButton *key : keys()) {
        // Unless its element is put back, a key keeps asking as it does (a
        // key cleared with "删除" keeps its hotkey).
        const QString path = pathOf(key);
        const bool put = applied && asking && applied->find(path.split(QLatin1Char('/')));
        const bool keep = put ? asking->contains(path) : key->asksForHotkey();
        if (key->applyBinding(store.keyBinding(key->keypad(), key->keyNumber()), keep))
            changed << key;
    }
    return changed;
}

KeyHistory::Asking KeyHistory::askingNow() const
{
    Asking asking;
    for (const PushButton *key : keys())
        if (key->asksForHotkey())
            asking.insert(pathOf(key));
    return asking;
}

void KeyHistory::keepBackup()
{
    LayoutBackups::keep(lastBytes);
}
