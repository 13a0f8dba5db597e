// A test program whose modal message box is never answered, as when a test's
// answer no longer matches the dialog the program shows.
#include <QMessageBox>
#include <QtTest>

class UnansweredDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitsOnAMessageBox()
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("nobody answers"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.exec();
        qInfo("the message box returned");
    }
    void runsAfterwards() { qInfo("the next test ran"); }
};

QTEST_MAIN(UnansweredDialog)
#include "unanswered_dialog.moc"
