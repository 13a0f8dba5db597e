#pragma once

#include <QObject>
#include <QPointer>

class ScriptPathSettingDialog;

// Asks for the Python interpreter when a launch needs one: after the click or
// hotkey press that asked has been handled (a press may arrive inside the
// native event filter), never inside it. One dialog at a time: while it is
// open, further launches that need it bring it to the front and do nothing
// else.
class InterpreterPrompt : public QObject
{
    Q_OBJECT

public:
    explicit InterpreterPrompt(QObject *parent = nullptr);

    // Opens the dialog, or raises the one that is open.
    void ask();

private:
    QPointer<ScriptPathSettingDialog> dialog;
};
