// The reference for the start-up benchmark: a plain Qt widgets program that
// shows what Pellora shows at start-up, the same frameless, translucent,
// slightly transparent window of the same size with two 3 x 3 grids of
// buttons, and nothing else (no style sheet, configuration, tray or hotkeys).
//
//   bare [--no-gl-integration]
//
// With --no-gl-integration it runs as Pellora does: Qt's X11 plugin is told
// not to load its OpenGL integration (everything is drawn by the raster engine
// either way), unless QT_XCB_GL_INTEGRATION is already set.
#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--no-gl-integration") == 0 && qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setWindowOpacity(0.96);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);

    auto *column = new QVBoxLayout(&window);
    const int mainNumbers[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int keypadNumbers[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    for (const int *numbers : {mainNumbers, keypadNumbers}) {
        auto *grid = new QGridLayout;
        for (int i = 0; i < 9; ++i) {
            auto *button = new QPushButton(QString::number(numbers[i]));
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            grid->addWidget(button, i / 3, i % 3);
        }
        column->addLayout(grid);
    }

    // Pellora's default geometry: a third of the screen wide, half of it high, centred.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry((area.width() - area.width() / 3) / 2, (area.height() - area.height() / 2) / 2,
                       area.width() / 3, area.height() / 2);
    window.show();
    return app.exec();
}
