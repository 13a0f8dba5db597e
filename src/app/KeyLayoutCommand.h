#pragma once

#include "app/KeyHistory.h"
#include "store/KeyLayout.h"

#include <QUndoCommand>


// One step of the keys' history: the elements it changed, as they were and
// as it left them. Made after the change is done, so the first redo does
// nothing.
class KeyLayoutCommand : public QUndoCommand
{
public:
    KeyLayoutCommand(KeyHistory *history, const QString &text, const KeyLayout &before,
                     const KeyHistory::Asking &askingBefore, const KeyLayout &after,
                     const KeyHistory::Asking &askingAfter);

    void undo() override;
    void redo() override;

private:
    KeyHistory *history;
    KeyLayout before;
    KeyHistory::Asking askingBefore;
    KeyLayout after;
    KeyHistory::Asking askingAfter;
    bool done = true;
};
