#include "keys/PushButton.h"

#include "store/ConfigStore.h"
#include "system/Log.h"
#include "system/PlatformShell.h"
#include "app/ScriptPathSettingDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace {

// How many links in a row the launcher follows; a longer chain is taken for a
// cycle of links.
constexpr int maxLinkDepth = 16;
// The links being followed by the launcher calls now running.
int linkDepth = 0;

struct LinkStep {
    LinkStep() { ++linkDepth; }
    ~LinkStep() { --linkDepth; }
    LinkStep(const LinkStep &) = delete;
    LinkStep &operator=(const LinkStep &) = delete;
};

// The program's own executable, however the target spells its path (another
// letter case where names ignore it, "/./", a link to it).
bool isOwnExecutable(const QString &target)
{
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (canonicalTarget.isEmpty())
        return false;
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return canonicalTarget.compare(self, PlatformShell::fileNameCaseSensitivity()) == 0;
}

} // namespace

void PushButton::runScript(const QString &target)
{
    LOG_INFO("%s", qUtf8Printable(target));
    if (target.isEmpty())
        return;
    if (isOwnExecutable(target)) {
        LOG_INFO("Killself...");
        return;
    }

    // As stored now: the store answers from memory and reads the file again
    // only when it changed.
    const ConfigStore::Interpreters interpreters = ConfigStore::configuration().interpreters();
    QMap<QString, QString> interpreterTable;
    QMap<QString, QString> interpreterArgs;
    interpreterTable.insert(QStringLiteral("py"), interpreters.pythonPath);
    interpreterArgs.insert(QStringLiteral("py"), interpreters.pythonArgs);
    interpreterTable.insert(QStringLiteral("bat"), interpreters.cmdPath);
    interpreterArgs.insert(QStringLiteral("bat"), interpreters.cmdArgs);

    const QFileInfo info(target);
    const QString suffix = info.suffix();
    PlatformShell *shell = PlatformShell::instance();

    if (interpreterTable.contains(suffix)) {
        const QString program = interpreterTable.value(suffix);
        if (suffix == QLatin1String("py")) {
            LOG_INFO("%s", qUtf8Printable(program));
            if (program.isEmpty() || !QFileInfo::exists(program)) {
                // The user starts the script again once the path is set.
                ScriptPathSettingDialog dialog;
                dialog.exec();
                return;
            }
        }
        QStringList arguments;
        const QString extra = interpreterArgs.value(suffix);
        if (!extra.isEmpty())
            arguments = extra.split(QLatin1Char(','));
        arguments << target;
        shell->startDetached(program, arguments);
        LOG_INFO("%s --> %s", qUtf8Printable(program), qUtf8Printable(target));
        return;
    }

    static const QRegularExpression webAddress(QStringLiteral("[a-zA-z]+://[^\\s]*"));
    if (webAddress.match(target).hasMatch()) {
        shell->openUrl(target);
        return;
    }

    if (suffix == QLatin1String("exe")) {
        LOG_INFO("\"%s\"", qUtf8Printable(target));
        shell->startDetached(target, {});
        return;
    }

    static const QRegularExpression imageSuffix(QStringLiteral("jpg|jpeg|png|bmp"));
    if (imageSuffix.match(suffix).hasMatch()) {
        LOG_INFO("\"%s\"", qUtf8Printable(target));
        shell->openDocument(target);
        return;
    }

    if (info.isDir()) {
        const QString folder = QDir::toNativeSeparators(target);
        LOG_INFO("%s", qUtf8Printable(folder));
        shell->showFolder(folder);
        return;
    }

    if (suffix == QLatin1String("lnk")) {
        if (linkDepth >= maxLinkDepth) {
            LOG_ERROR("link chain longer than %d links or circular, not followed: %s", maxLinkDepth,
                      qUtf8Printable(target));
            return;
        }
        const QString linked = shell->resolveLink(target);
        LOG_INFO("lnk %s", qUtf8Printable(linked));
        const LinkStep step;
        runScript(linked);
        return;
    }

    shell->openDocument(target);
}
