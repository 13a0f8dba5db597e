#include "app/FontFallbacks.h"

#include <QFont>
#include <QStringList>

void installFontFallbacks()
{
    // In order of preference; substitutes only apply where the family
    // itself is missing, so Windows keeps its own YaHei.
    const QStringList chineseFaces = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Source Han Sans SC"),  QStringLiteral("Source Han Sans CN"),
        QStringLiteral("PingFang SC"),         QStringLiteral("WenQuanYi Zen Hei"),
        QStringLiteral("Droid Sans Fallback"), QStringLiteral("AR PL UMing CN"),
    };
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                               QStringList{QStringLiteral("Microsoft YaHei")} + chineseFaces);
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), chineseFaces);
}
