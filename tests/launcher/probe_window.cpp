// A program with one top-level window, for the tests that bring a running
// program's window forward. It runs until it is closed or killed.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("probe-window"));
    window.resize(320, 200);
    window.show();
    return app.exec();
}
