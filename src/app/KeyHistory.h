#pragma once

#include "store/KeyLayout.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class ConfigStore;
class PushButton;
class QUndoStack;

// The history of the keys: every change to them, made by the user in the
// window, by a tray command or by a restored or imported layout, is one step
// that Ctrl+Z takes back. A step is told apart by comparing the configuration's
// elements before and after it, so that whatever a key stores (attributes this
// class never names included) comes back whole. Before the keys change, the
// file as it was is kept among the backups. Changes read from the file
// (made outside the program) are shown on the keys but are no step.
class KeyHistory : public QObject
{
    Q_OBJECT

public:
    KeyHistory(ConfigStore &store, std::function<QList<PushButton *>()> keys, QObject *parent = nullptr);
    ~KeyHistory() override;

    QUndoStack *stack() const { return undoStack; }

    // Runs a command that may change many keys as one step named `label`;
    // when it changed any, the user is told `notice` and how to take it back.
    void perform(const QString &label, const QString &notice, const std::function<void()> &command);
    // Replaces the keys with these elements as one step; the keys that changed.
    QList<PushButton *> replaceKeys(const KeyLayout &keys, const QString &label);

    // Ctrl+Z and Ctrl+Shift+Z: a change not looked at yet is a step first.
    void undo();
    void redo();

    // Looks at the document now: a change since the last look becomes a step
    // (or, read from the file, is shown on the keys).
    void settle();

    // The keys that ask for a hotkey, by element path: a key without a
    // target may hold one (after "删除"), and an undo gives that back too.
    using Asking = QSet<QString>;
    // Puts these elements into the file and onto the keys (undo and redo),
    // the keys without a target asking for a hotkey as `asking` says.
    QList<PushButton *> apply(const KeyLayout &elements, const Asking &asking);

    // How the tray message of a command ends.
    static QString undoHint();

private:
    void storeChanged(bool fromDisk);
    QList<PushButton *> refreshKeys(const KeyLayout *applied = nullptr, const Asking *asking = nullptr);
    Asking askingNow() const;
    void keepBackup();

    ConfigStore &store;
    std::function<QList<PushButton *>()> keys;
    QUndoStack *undoStack;
    KeyLayout last;
    QByteArray lastBytes;
    Asking lastAsking;
    bool lookPending = false;
    bool sawSave = false;
    bool sawRead = false;
    QString pendingLabel;
};
