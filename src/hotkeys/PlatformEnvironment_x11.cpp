#include "hotkeys/PlatformEnvironment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGlobal>

namespace {

const char glIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

class X11PlatformEnvironment : public PlatformEnvironment
{
public:
    void prepare() override
    {
        // Global key grabs exist only on X11: on a Wayland session that offers
        // XWayland, run through it unless the user chose a platform plugin.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));

        // Everything is drawn by the raster engine, the translucent window and
        // its opacity included. The X11 plugin would otherwise load its OpenGL
        // integration (GLX and a driver: some 50 MB and a slower start), and
        // every launch would fork that much bigger a process. A user's choice
        // stands.
        if (qEnvironmentVariableIsEmpty(glIntegrationVariable)) {
            qputenv(glIntegrationVariable, QByteArrayLiteral("none"));
            glIntegrationChosenHere = true;
        }

        // Without the desktop's Xft.dpi the toolkit takes the resolution from
        // the screen's size in millimetres (an Xvfb's 100 dpi, a laptop
        // panel's 157), which nobody chose: the window scales only by whole
        // factors, from 1.75 on, and the text takes the rest.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    }

    void settle() override
    {
        // The X11 plugin reads the variable only when something first asks
        // about OpenGL; asking now settles its choice, after which the
        // variable goes, so that the programs the keys launch (some of them
        // draw with OpenGL) do not inherit it.
        if (!glIntegrationChosenHere)
            return;
        glIntegrationChosenHere = false;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            && QGuiApplication::platformName() == QLatin1String("xcb"))
            QOpenGLContext::supportsThreadedOpenGL();
        qunsetenv(glIntegrationVariable);
    }

private:
    // Set while the variable holds the program's own choice, not the user's.
    bool glIntegrationChosenHere = false;
};

} // namespace

PlatformEnvironment *PlatformEnvironment::createPlatform()
{
    return new X11PlatformEnvironment;
}
