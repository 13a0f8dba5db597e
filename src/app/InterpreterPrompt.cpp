#include "app/InterpreterPrompt.h"

#include "app/ScriptPathSettingDialog.h"
#include "keys/Launcher.h"

InterpreterPrompt::InterpreterPrompt(QObject *parent)
    : QObject(parent)
{
    // Queued: the launch that asked returns first.
    connect(Launcher::instance(), &Launcher::interpreterNeeded, this, &InterpreterPrompt::ask, Qt::QueuedConnection);
}

void InterpreterPrompt::ask()
{
    if (dialog && dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    delete dialog;
    // Without a parent and modal, as before; shown rather than run in a loop
    // of its own, so no launch waits for the user.
    dialog = new ScriptPathSettingDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
