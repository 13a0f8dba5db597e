/*
 * Puts either side of a step back through KeyHistory::apply().
 */
#include "app/KeyLayoutCommand.h"


KeyLayoutCommand::KeyLayoutCommand(KeyHistory *history, const QString &text, const KeyLayout &before,
                                   const KeyHistory::Asking &askingBefore, const KeyLayout &after,
                                   const KeyHistory::Asking &askingAfter)
    : QUndoCommand(text), history(history), before(before), askingBefore(askingBefore), after(after),
      askingAfter(askingAfter)
{
}

void KeyLayoutCommand::undo()
{
    history->apply(before, askingBefore);
    done = false;
}

void KeyLayoutCommand::redo()
{
    // QUndoStack::push() calls redo() at once; that call ends here, and only a redo after undo()
    // has cleared the flag applies the elements.
    if (done)
        return;
    history->apply(after, askingAfter);
    done = true;
}
