/*
 * Turns the facts about a key into its tip: lines() gathers plain statements, and text() escapes
 * and joins them as rich text. An unbound key is told how to bind it and what its hotkey would do,
 * then the list ends early. A bound key gets its target, hotkey, registration state and start
 * options, in that order. No state is kept between calls.
 */
#include "keys/KeyToolTip.h"

#include "keys/KeyOptionsDialog.h"

#include <QCoreApplication>
#include <QStringList>

namespace KeyToolTip {

namespace {
// The tip's texts, translated under the name of this file's namespace.
class Text
{
    Q_DECLARE_TR_FUNCTIONS(KeyToolTip)
};
} // namespace

// Modifiers are bits: 2 is Ctrl and 1 is Alt, so 3 with number 5 on the main grid gives
// Ctrl+Alt+5. A main-grid key without modifiers gives an empty string, which lines() reads as
// having no hotkey; a keypad key is named even when bare.
QString hotkeyInWords(bool keypad, int number, unsigned int modifiers)
{
    // The order users know from menus and other programs.
    QStringList parts;
    if (modifiers & 2u)
        parts << QStringLiteral("Ctrl");
    if (modifiers & 1u)
        parts << QStringLiteral("Alt");
    if (keypad)
        parts << Text::tr("小键盘 %1").arg(number);
    else if (!parts.isEmpty())
        parts << QString::number(number);
    return parts.join(QLatin1Char('+'));
}

QString keyName(bool keypad, int number)
{
    return (keypad ? Text::tr("小键盘 %1") : Text::tr("主键盘 %1")).arg(number);
}

QString takenText()
{
    return Text::tr("热键已被其他程序占用");
}

QString unavailableText()
{
    return Text::tr("桌面不接受热键：这个热键不能用，单击按键仍可打开");
}

QStringList lines(const Facts &facts)
{
    QStringList out;
    const QString hotkey = hotkeyInWords(facts.keypad, facts.number, facts.modifiers);
    const bool bareKeypad = facts.keypad && facts.modifiers == 0;

    if (facts.target.isEmpty()) {
        // A target that cannot be found still counts as unbound, but its path is told first so the
        // user knows what was lost.
        if (!facts.missingTarget.isEmpty())
            out << Text::tr("绑定的目标现在找不到：%1").arg(facts.missingTarget);
        out << Text::tr("未绑定：把文件、文件夹或网址拖放到这里，或复制后右键选择“粘贴”");
        // A key cleared while its hotkey stays registered pastes on a press.
        if (!hotkey.isEmpty()) {
            // Refused and Unavailable are sorted out first, so pasting by hotkey is offered only
            // for Registered and Unconfirmed.
            if (facts.state == HotkeyState::Refused)
                out << Text::tr("热键 %1：%2").arg(hotkey, takenText());
            else if (facts.state == HotkeyState::Unavailable)
                out << Text::tr("热键 %1：%2").arg(hotkey, unavailableText());
            else if (facts.state != HotkeyState::None)
                out << Text::tr("按 %1 也可粘贴剪贴板中的路径或网址").arg(hotkey);
        }
        return out;
    }

    out << facts.target;
    out << (hotkey.isEmpty() ? Text::tr("热键：无（勾选 Alt 或 Ctrl 即设为热键）") : Text::tr("热键：%1").arg(hotkey));
    switch (facts.state) {
    case HotkeyState::Refused:
        out << takenText();
        break;
    case HotkeyState::Unavailable:
        out << unavailableText();
        break;
    case HotkeyState::Registered:
        out << (bareKeypad ? Text::tr("未勾选 Alt、Ctrl：在任何程序中按小键盘 %1 都会打开它").arg(facts.number)
                           : Text::tr("在任何程序中按下即可打开"));
        break;
    case HotkeyState::Unconfirmed:
        // The desktop says which trigger it gave, and nothing about others
        // holding it: only that is told.
        if (!facts.reportedTrigger.isEmpty())
            out << Text::tr("桌面设定的触发键：%1").arg(facts.reportedTrigger);
        else
            out << Text::tr("已交给桌面的全局快捷键服务，桌面尚未报告触发键");
        if (bareKeypad)
            out << Text::tr("未勾选 Alt、Ctrl：热键是小键盘 %1 本身").arg(facts.number);
        break;
    // The hotkey line above has said all there is to say.
    case HotkeyState::None:
        break;
    }
    // Told only where the hotkey may be live; for a refused or unavailable one, Num Lock would
    // make no difference.
    if (facts.keypad && facts.numLockOff
        && (facts.state == HotkeyState::Registered || facts.state == HotkeyState::Unconfirmed))
        out << Text::tr("Num Lock 已关闭：小键盘现在发出方向键，这个热键不会响应；打开 Num Lock 即可");
    out << KeyOptionsDialog::describe(facts.options);
    return out;
}

QString text(const Facts &facts)
{
    QStringList escaped;
    // Paths, addresses and arguments may hold & or <, which rich text would take as markup. Each
    // line is escaped before joining, so that the breaks put between them remain markup.
    const QStringList plain = lines(facts);
    for (const QString &line : plain)
        escaped << line.toHtmlEscaped();
    // One statement a line, never wrapped inside.
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped.join(QStringLiteral("<br>"))
           + QStringLiteral("</p>");
}

} // namespace KeyToolTip
