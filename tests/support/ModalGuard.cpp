// Linked into every test program. A test that runs a modal dialog expects
// something to answer it; when that goes wrong (the dialog changed, another
// one opened instead), exec() never returns and the test would hang until
// ctest's timeout. This closes any modal dialog or popup that stays open
// longer than any test needs and fails the test function that was running.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// Longer than any test keeps a dialog open on purpose; programs built with
// AddressSanitizer run several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int kLimitMs = 30000;
#else
constexpr int kLimitMs = 10000;
#endif

class ModalGuard : public QObject
{
public:
    explicit ModalGuard(QObject *parent) : QObject(parent)
    {
        // Timers fire in the nested event loop of a modal run as well.
        connect(&timer, &QTimer::timeout, this, &ModalGuard::check);
        timer.start(200);
    }

private:
    void check()
    {
        QWidget *open = QApplication::activeModalWidget();
        if (!open)
            open = QApplication::activePopupWidget();
        if (open != watched) {
            watched = open;
            since.start();
            return;
        }
        if (!open || since.elapsed() < kLimitMs)
            return;
        const QByteArray message = QStringLiteral("%1 \"%2\" was still open after %3 s with nothing to answer it: closed it")
                                       .arg(QLatin1String(open->metaObject()->className()), open->windowTitle())
                                       .arg(kLimitMs / 1000)
                                       .toUtf8();
        watched = nullptr;
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        if (auto *dialog = qobject_cast<QDialog *>(open))
            dialog->reject();
        else
            open->close();
    }

    QTimer timer;
    QPointer<QWidget> watched;
    QElapsedTimer since;
};

void installModalGuard()
{
    // Programs without widgets have no dialogs to wait on.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        new ModalGuard(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installModalGuard)
