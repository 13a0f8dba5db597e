#include "keys/TargetIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>

namespace {

// Windows: the shell's own icon for the file, folder, program or link, as
// Explorer shows it.
class WinTargetIcons : public TargetIcons
{
protected:
    QIcon fileIcon(const QString &path) override
    {
        const QFileInfo file(path);
        if (!file.exists())
            return provider.icon(QFileIconProvider::File);
        return provider.icon(file);
    }

private:
    QFileIconProvider provider;
};

} // namespace

TargetIcons *TargetIcons::createPlatform()
{
    return new WinTargetIcons;
}
