#include "hotkeys/PortalShortcut.h"

#include <QStringList>

namespace {

constexpr quint32 modAlt = 0x0001;
constexpr quint32 modControl = 0x0002;
constexpr quint32 modShift = 0x0004;
constexpr quint32 modWin = 0x0008;

// How each desktop's portal reads the keypad's digits. KDE's backend reads
// "KP_5" as the main row's 5 and takes "NUM+5" for the keypad's 5, with Num
// Lock on or off (measured with Plasma 5.27); the others follow the keysym.
struct KeypadSpelling
{
    const char *desktop;
    const char *format;
};
constexpr KeypadSpelling keypadSpellings[] = {
    {"KDE", "NUM+%1"},
};
constexpr char keypadDefaultFormat[] = "KP_%1";

bool desktopIs(const QString &desktops, const char *name)
{
    const QStringList list = desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : list) {
        if (desktop.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Keysym names of the keys the service maps beyond digits, letters and F-keys.
const char *namedKey(quint32 vk)
{
    switch (vk) {
    case 0x20: return "space";
    case 0x6A: return "KP_Multiply";
    case 0x6B: return "KP_Add";
    case 0x6C: return "KP_Separator";
    case 0x6D: return "KP_Subtract";
    case 0x6F: return "KP_Divide";
    case 0x1B: return "Escape";
    case 0x09: return "Tab";
    case 0x08: return "BackSpace";
    case 0x0D: return "Return";
    case 0x2D: return "Insert";
    case 0x2E: return "Delete";
    case 0x13: return "Pause";
    case 0x2A: return "Print";
    case 0x0C: return "Clear";
    case 0x24: return "Home";
    case 0x23: return "End";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x21: return "Page_Up";
    case 0x22: return "Page_Down";
    case 0xAE: return "XF86AudioLowerVolume";
    case 0xAD: return "XF86AudioMute";
    case 0xAF: return "XF86AudioRaiseVolume";
    case 0xB3: return "XF86AudioPlay";
    case 0xB2: return "XF86AudioStop";
    case 0xB1: return "XF86AudioPrev";
    case 0xB0: return "XF86AudioNext";
    default: return nullptr;
    }
}

// The id's first part and the description: the keys and the window's
// hotkeys by their role, any other key by its name.
void describe(quint32 vk, const QString &keyName, QString *base, QString *description)
{
    if (vk >= 0x31 && vk <= 0x39) {
        *base = QStringLiteral("main-%1").arg(vk - 0x30);
        *description = PortalShortcut::tr("主键盘 %1").arg(vk - 0x30);
    } else if (vk >= 0x61 && vk <= 0x69) {
        *base = QStringLiteral("keypad-%1").arg(vk - 0x60);
        *description = PortalShortcut::tr("小键盘 %1").arg(vk - 0x60);
    } else if (vk == 0x30) {
        *base = QStringLiteral("window-toggle");
        *description = PortalShortcut::tr("显示/隐藏窗口");
    } else if (vk == 0x60) {
        *base = QStringLiteral("window-toggle-keypad");
        *description = PortalShortcut::tr("显示/隐藏窗口（小键盘）");
    } else if (vk == 0x51) {
        *base = QStringLiteral("window-quit");
        *description = PortalShortcut::tr("退出");
    } else {
        QString name = keyName.toLower();
        name.replace(QLatin1Char('_'), QLatin1Char('-'));
        *base = QStringLiteral("key-") + name;
        *description = PortalShortcut::tr("快捷键 %1").arg(keyName);
    }
}

} // namespace

QString PortalShortcut::modifierNames(quint32 modFlags)
{
    QStringList names;
    if (modFlags & modControl)
        names << QStringLiteral("CTRL");
    if (modFlags & modAlt)
        names << QStringLiteral("ALT");
    if (modFlags & modShift)
        names << QStringLiteral("SHIFT");
    if (modFlags & modWin)
        names << QStringLiteral("LOGO");
    return names.join(QLatin1Char('+'));
}

bool PortalShortcut::keypadNeedsNumLock(const QString &desktop)
{
    return keypadKeyName(5, desktop) == QString::fromLatin1(keypadDefaultFormat).arg(5);
}

QString PortalShortcut::keypadKeyName(int digit, const QString &desktop)
{
    for (const KeypadSpelling &spelling : keypadSpellings) {
        if (desktopIs(desktop, spelling.desktop))
            return QString::fromLatin1(spelling.format).arg(digit);
    }
    return QString::fromLatin1(keypadDefaultFormat).arg(digit);
}

QString PortalShortcut::keyName(quint32 vk, const QString &desktop)
{
    if (vk >= 0x30 && vk <= 0x39)
        return QString::number(vk - 0x30);
    // Keysym names: the letters' own are lower case.
    if (vk >= 0x41 && vk <= 0x5A)
        return QString(QChar(char16_t(u'a' + (vk - 0x41))));
    if (vk >= 0x60 && vk <= 0x69)
        return keypadKeyName(int(vk - 0x60), desktop);
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    if (const char *name = namedKey(vk))
        return QString::fromLatin1(name);
    return QString();
}

PortalShortcut PortalShortcut::forHotkey(quint32 virtualKey, quint32 modFlags, const QString &desktop)
{
    PortalShortcut shortcut;
    const QString key = keyName(virtualKey, desktop);
    if (key.isEmpty())
        return shortcut;
    const QString modifiers = modifierNames(modFlags);
    shortcut.trigger = modifiers.isEmpty() ? key : modifiers + QLatin1Char('+') + key;

    QString base;
    describe(virtualKey, key, &base, &shortcut.description);
    // A desktop keeps the trigger it first stored for an id and takes later
    // preferences as mere hints (KDE does): a key whose boxes change must
    // therefore ask under another id, or the change would never arrive.
    shortcut.id = base;
    if (!modifiers.isEmpty()) {
        shortcut.id += QLatin1Char('-') + modifiers.toLower().replace(QLatin1Char('+'), QLatin1Char('-'));
        // The description names the combination too, so that the entries a
        // desktop keeps for a key's earlier boxes can be told apart.
        QStringList words = modifiers.toLower().split(QLatin1Char('+'));
        for (QString &word : words)
            word = word == QLatin1String("logo") ? QStringLiteral("Win") : word.left(1).toUpper() + word.mid(1);
        shortcut.description += PortalShortcut::tr("（%1）").arg(words.join(QLatin1Char('+')));
    }
    return shortcut;
}
