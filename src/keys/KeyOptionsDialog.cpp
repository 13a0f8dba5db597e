/*
 * Loads a key's options into the form, enables or hides fields by the kind of target and by what
 * the platform offers, and reads them back through options(). The constructor settles once whether
 * the target is a program, and that answer also governs when OK may be pressed. Each edit of the
 * argument line goes through showArguments, which redraws the preview. Nothing is stored here: the
 * opener takes options() after acceptance.
 */
#include "keys/KeyOptionsDialog.h"
#include "ui_KeyOptionsDialog.h"

#include "keys/ArgumentLine.h"
#include "keys/LaunchPlan.h"
#include "store/ConfigStore.h"
#include "system/PlatformShell.h"
#include "system/ProgramWindows.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>

KeyOptionsDialog::KeyOptionsDialog(const QString &target, const KeyOptions &options, QWidget *key)
    : QDialog(key ? key->window() : nullptr), ui(new Ui::KeyOptionsDialog), key(key), target(target)
{
    ui->setupUi(this);
    // The same words and look as the program's other confirmations.
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
    ok->setText(tr("确定"));
    cancel->setText(tr("取消"));
    ok->setIcon(QIcon());
    cancel->setIcon(QIcon());
    setWindowFlag(Qt::Window);
    ui->targetLabel->setText(target.isEmpty() ? tr("这个键没有绑定目标。") : QDir::toNativeSeparators(target));
    ui->argumentsEdit->setText(options.arguments);
    ui->workingDirectoryEdit->setText(options.workingDirectory);
    ui->workingDirectoryHint->setText(
        tr("留空时和以前一样：程序在 Pellora 自己的当前文件夹中启动。填写的文件夹在启动时必须存在。"));
    ui->bringForwardCheck->setChecked(options.bringForward);
    ui->runAsAdministratorCheck->setChecked(options.runAsAdministrator);
    ui->hideConsoleCheck->setChecked(options.hideConsole);

    // An empty reason means that start options apply, so one call gives both the flag and the
    // label's text.
    const QString notProgram = notAProgramReason(target);
    program = notProgram.isEmpty();
    ui->notProgramLabel->setText(notProgram);
    ui->notProgramLabel->setVisible(!program);
    // Disabling keeps the text in the fields, and options() still returns it, so accepting the
    // dialog for a document does not wipe its stored arguments or folder.
    for (QWidget *part : std::initializer_list<QWidget *>{ui->argumentsEdit, ui->argumentsPreview,
                                                         ui->workingDirectoryEdit, ui->browseButton})
        part->setEnabled(program);

    // The hint gives only the desktop's reason; a target that is no program is already explained
    // by notProgramLabel.
    const QString windowsRefusal = ProgramWindows::instance()->unavailableReason();
    ui->bringForwardCheck->setEnabled(program && windowsRefusal.isEmpty());
    ui->bringForwardHint->setText(windowsRefusal);
    ui->bringForwardHint->setVisible(!windowsRefusal.isEmpty());

    PlatformShell *shell = PlatformShell::instance();
    ui->runAsAdministratorCheck->setVisible(shell->canRunAsAdministrator());
    ui->runAsAdministratorCheck->setEnabled(program);
    // suffix() is what follows the last dot, so tool.min.py gives py and the box is enabled.
    const QString suffix = QFileInfo(target).suffix();
    ui->hideConsoleCheck->setVisible(shell->hasConsoleWindows());
    ui->hideConsoleCheck->setEnabled(suffix == QLatin1String("py") || suffix == QLatin1String("bat"));

    connect(ui->argumentsEdit, &QLineEdit::textChanged, this, &KeyOptionsDialog::showArguments);
    connect(ui->browseButton, &QPushButton::clicked, this, &KeyOptionsDialog::browseFolder);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The texts were set before textChanged was connected, so the preview, the hint and the OK
    // button need this first pass by hand.
    showArguments();
}

KeyOptionsDialog *KeyOptionsDialog::openFor(const QWidget *key)
{
    if (!key)
        return nullptr;
    // Searching direct children is enough because the constructor makes the key's window the
    // parent. The stored key pointer is only compared, never followed, so a dialog that outlives
    // its key does no harm here.
    const auto dialogs = key->window()->findChildren<KeyOptionsDialog *>(QString(), Qt::FindDirectChildrenOnly);
    for (KeyOptionsDialog *dialog : dialogs) {
        if (dialog->key == key)
            return dialog;
    }
    return nullptr;
}

KeyOptionsDialog::~KeyOptionsDialog()
{
    delete ui;
}

QString KeyOptionsDialog::notAProgramReason(const QString &target)
{
    using Kind = LaunchPlan::Kind;
    switch (planLaunch(target, ConfigStore::configuration().interpreters()).kind) {
    case Kind::OpenAddress:
        return tr("网址由浏览器打开：参数和启动方式对它不起作用。");
    case Kind::OpenDocument:
        return tr("文档由它的默认程序打开：参数和启动方式对它不起作用。");
    case Kind::ShowFolder:
        return tr("文件夹在文件管理器中打开：参数和启动方式对它不起作用。");
    case Kind::Nothing:
    case Kind::OwnExecutable:
    case Kind::Refused:
        return tr("这个键没有可以启动的程序。");
    // These kinds count as programs as well, so their options stay editable although only the
    // first is a plain start. Having no default lets the compiler warn about a kind not handled
    // here.
    case Kind::Start:
    case Kind::NeedsInterpreter:
    case Kind::RunOrOpen:
    case Kind::FollowLink:
        break;
    }
    return QString();
}

// Looks at the options alone, not at the target or the system, so a stored option is listed even
// where the dialog would disable or hide it.
QStringList KeyOptionsDialog::describe(const KeyOptions &options)
{
    QStringList lines;
    if (!options.arguments.isEmpty())
        lines << tr("参数：%1").arg(options.arguments);
    if (!options.workingDirectory.isEmpty())
        lines << tr("工作文件夹：%1").arg(options.workingDirectory);
    if (options.bringForward)
        lines << tr("已在运行时把它的窗口提到前面");
    if (options.runAsAdministrator)
        lines << tr("以管理员身份运行");
    if (options.hideConsole)
        lines << tr("不显示控制台窗口");
    return lines;
}

// The list the program will get, one argument a row, as the line is typed.
void KeyOptionsDialog::showArguments()
{
    bool ok = true;
    const QStringList arguments = splitArguments(ui->argumentsEdit->text(), &ok);
    ui->argumentsPreview->clear();
    // The brackets make blanks and empty arguments visible: a "" shows as ‹a› and ‹›.
    for (const QString &argument : arguments)
        ui->argumentsPreview->addItem(QStringLiteral("‹%1›").arg(argument));
    // Tested before the empty list, because a malformed line also yields an empty list and would
    // otherwise get the hint for a blank field.
    if (!ok)
        ui->argumentsHint->setText(tr("引号没有配对（或行尾是单独的反斜杠）：补全后才能保存。"));
    else if (arguments.isEmpty())
        ui->argumentsHint->setText(tr("像命令行一样用空格分隔；含空格的参数放在引号里，反斜杠取下一个字符本身。"));
    else
        ui->argumentsHint->setText(tr("程序将收到 %n 个参数：", nullptr, arguments.size()));
    // A malformed line blocks OK only for a program. For other targets the field is disabled and
    // the user could not mend the line, so OK stays available.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok || !program);
}

void KeyOptionsDialog::browseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("工作文件夹"), ui->workingDirectoryEdit->text());
    // A cancelled folder choice returns an empty string and must not erase the folder already
    // entered.
    if (!folder.isEmpty())
        ui->workingDirectoryEdit->setText(QDir::toNativeSeparators(folder));
}

KeyOptions KeyOptionsDialog::options() const
{
    KeyOptions options;
    options.arguments = ui->argumentsEdit->text();
    options.workingDirectory = ui->workingDirectoryEdit->text().trimmed();
    options.bringForward = ui->bringForwardCheck->isChecked() && ui->bringForwardCheck->isEnabled();
    // isHidden, unlike isVisible, does not turn true when only the dialog is off the screen. That
    // matters because accept() hides the dialog before accepted is emitted, and the opener reads
    // the options then.
    options.runAsAdministrator = ui->runAsAdministratorCheck->isChecked() && !ui->runAsAdministratorCheck->isHidden();
    options.hideConsole = ui->hideConsoleCheck->isChecked() && !ui->hideConsoleCheck->isHidden()
                          && ui->hideConsoleCheck->isEnabled();
    return options;
}
