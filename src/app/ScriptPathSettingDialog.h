#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class ScriptPathSettingDialog;
}

// Asks for the Python interpreter's path and stores it. The window opens it
// when a script is to start and no usable interpreter is set; the field
// always starts empty.
class ScriptPathSettingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ScriptPathSettingDialog(QWidget *parent = nullptr);
    ~ScriptPathSettingDialog() override;

private:
    // "...": a chosen existing file fills the field.
    void browseInterpreter();
    // "OK": stores the field exactly as it stands and closes.
    void acceptInterpreterPath();

    Ui::ScriptPathSettingDialog *ui;
};

// The tray menu's "设置Python路径": asks for the interpreter file at once and
// stores it when an existing file is chosen.
void setInterpreterPath(QWidget *window);

// Asks the user for the interpreter file with the file dialog; empty when
// cancelled. Both ways of setting the interpreter choose through it.
QString chooseInterpreterFile(QWidget *parent);

// Tests stand in for the file dialog; an empty function restores it.
void setInterpreterFileChooser(std::function<QString(QWidget *parent)> chooser);
