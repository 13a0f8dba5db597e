#pragma once

#include "store/KeyOptions.h"

#include <QDialog>
#include <QString>

namespace Ui {
class KeyOptionsDialog;
}

// The "属性…" of a key: how its program starts. It edits a copy of the
// options; the key stores them when the dialog is accepted. What does not
// apply to the target or to this desktop is disabled with the reason, or
// hidden where the system has no such thing at all.
class KeyOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    KeyOptionsDialog(const QString &target, const KeyOptions &options, QWidget *parent = nullptr);
    ~KeyOptionsDialog() override;

    // The options as the dialog shows them now.
    KeyOptions options() const;

    // The options that are set, a line each, as the key's tip lists them.
    static QStringList describe(const KeyOptions &options);

    // Why the target takes no start options (an address, a document, a
    // folder); empty for a program or a script.
    static QString notAProgramReason(const QString &target);

private:
    void showArguments();
    void browseFolder();

    Ui::KeyOptionsDialog *ui;
    QString target;
    bool program = false;
};
