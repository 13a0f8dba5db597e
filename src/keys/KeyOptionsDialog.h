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
    // The dialog belongs to the key's window, not to the key: the window's
    // style sheet dresses everything inside the grids as a key.
    KeyOptionsDialog(const QString &target, const KeyOptions &options, QWidget *key = nullptr);
    ~KeyOptionsDialog() override;

    // The dialog open for this key, if any.
    static KeyOptionsDialog *openFor(const QWidget *key);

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
    const QWidget *key;
    QString target;
    bool program = false;
};
