/*
 * Lets the user set the Python interpreter's path, either through a dialog with an editable field
 * or straight from a file chooser. Both ways pick a file through chooseInterpreterFile and save
 * through storeInterpreterPath. The chooser is a replaceable function shared by the whole process;
 * while it is empty, the toolkit's file dialog is used.
 */
#include "app/ScriptPathSettingDialog.h"
#include "ui_ScriptPathSettingDialog.h"

#include "store/ConfigStore.h"
#include "system/PlatformFiles.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Returned by reference so that setInterpreterFileChooser can assign to it; it starts empty, which
// selects the file dialog.
std::function<QString(QWidget *)> &fileChooser()
{
    static std::function<QString(QWidget *)> chooser;
    return chooser;
}

// The chooser's caption and filters go through the translation of its
// parent's class: this dialog, or the main window for the tray menu's
// command. Named here for the translation tools, which cannot see them in the
// call below.
[[maybe_unused]] const char *const kChooserTexts[] = {
    QT_TRANSLATE_NOOP("ScriptPathSettingDialog", "Open File"),
    QT_TRANSLATE_NOOP("Widget", "Open File"),
    // PlatformFiles::interpreterFileFilter(), Windows and Linux.
    QT_TRANSLATE_NOOP("ScriptPathSettingDialog", "python (*.exe)"),
    QT_TRANSLATE_NOOP("Widget", "python (*.exe)"),
    QT_TRANSLATE_NOOP("ScriptPathSettingDialog", "python (python*);;All files (*)"),
    QT_TRANSLATE_NOOP("Widget", "python (python*);;All files (*)"),
};

QString askWithFileDialog(QWidget *parent)
{
    // The class name at run time picks the translation context, so a parent of another class needs
    // its own entries in the table above. Without a parent, this dialog's context is used.
    const char *context = parent ? parent->metaObject()->className() : "ScriptPathSettingDialog";
    // Kept in a named variable because translate takes a bare pointer into it. The filter text is
    // also the translation key, so it must match the table's entry exactly, or it appears
    // untranslated.
    const QByteArray filter = PlatformFiles::instance()->interpreterFileFilter().toUtf8();
    return QFileDialog::getOpenFileName(parent, QCoreApplication::translate(context, "Open File"),
                                        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                        QCoreApplication::translate(context, filter.constData()));
}

void storeInterpreterPath(const QString &path)
{
    ConfigStore::configuration().setPythonPath(path);
}

} // namespace

ScriptPathSettingDialog::ScriptPathSettingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ScriptPathSettingDialog)
{
    ui->setupUi(this);
    connect(ui->pushButton_getFilePath, &QPushButton::clicked, this, &ScriptPathSettingDialog::browseInterpreter);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ScriptPathSettingDialog::acceptInterpreterPath);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &QWidget::close);
}

ScriptPathSettingDialog::~ScriptPathSettingDialog()
{
    // The Ui object is a plain struct without a parent, so it is deleted by hand; the widgets it
    // points to belong to the dialog.
    delete ui;
}

void ScriptPathSettingDialog::browseInterpreter()
{
    const QString chosen = chooseInterpreterFile(this);
    // A cancelled choice or a file that does not exist leaves the field's present text alone.
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        ui->lineEdit->setText(chosen);
}

void ScriptPathSettingDialog::acceptInterpreterPath()
{
    storeInterpreterPath(ui->lineEdit->text());
    close();
}

void setInterpreterPath(QWidget *window)
{
    const QString chosen = chooseInterpreterFile(window);
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        storeInterpreterPath(chosen);
}

QString chooseInterpreterFile(QWidget *parent)
{
    const auto &chooser = fileChooser();
    // Looked up at each call, so a chooser set later takes effect at the next request.
    return chooser ? chooser(parent) : askWithFileDialog(parent);
}

void setInterpreterFileChooser(std::function<QString(QWidget *parent)> chooser)
{
    fileChooser() = std::move(chooser);
}
