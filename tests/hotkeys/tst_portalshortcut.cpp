/*
 * Checks how a virtual-key code, modifier flags and a desktop name become the id, trigger and
 * description of a portal shortcut. The forHotkey rows pin exact strings, idsFollowTheModifiers
 * pins which inputs change an id, and keypadNeedsNumLock covers the Num Lock hint. The desktop is
 * passed in as an argument, so rows for different desktops run side by side in one process.
 */
#include "hotkeys/PortalShortcut.h"

#include <QTest>

// What the desktop portal is told for each registered combination.
class TestPortalShortcut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forHotkey_data()
    {
        // The number literals in the rows carry a u suffix because a value's type must match its
        // column's, and QFETCH must name that type again.
        QTest::addColumn<uint>("virtualKey");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("description");

        // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8
        QTest::newRow("main 5") << 0x35u << 3u << "KDE" << "main-5-ctrl-alt" << "CTRL+ALT+5"
                                << "主键盘 5（Ctrl+Alt）";
        // Flags 1 sets the Alt bit alone, so one suffix appears; flags 3 above is 1 + 2 and gives
        // ctrl-alt, with Ctrl written first although its bit is the higher one.
        QTest::newRow("main 9, Alt") << 0x39u << 1u << "GNOME" << "main-9-alt" << "ALT+9" << "主键盘 9（Alt）";
        QTest::newRow("keypad 5 on KDE") << 0x65u << 3u << "KDE" << "keypad-5-ctrl-alt" << "CTRL+ALT+NUM+5"
                                         << "小键盘 5（Ctrl+Alt）";
        QTest::newRow("keypad 5 elsewhere") << 0x65u << 3u << "GNOME" << "keypad-5-ctrl-alt" << "CTRL+ALT+KP_5"
                                            << "小键盘 5（Ctrl+Alt）";
        QTest::newRow("keypad 1, no boxes, KDE") << 0x61u << 0u << "KDE" << "keypad-1" << "NUM+1" << "小键盘 1";
        QTest::newRow("keypad 1, no boxes, elsewhere") << 0x61u << 0u << "" << "keypad-1" << "KP_1" << "小键盘 1";
        // The desktop may be a colon-separated list in any letter case: "plasma:kde" still gets
        // KDE's NUM+2 rather than KP_2.
        QTest::newRow("KDE among several desktops")
            << 0x62u << 2u << "plasma:kde" << "keypad-2-ctrl" << "CTRL+NUM+2" << "小键盘 2（Ctrl）";
        QTest::newRow("window toggle") << 0x30u << 3u << "KDE" << "window-toggle-ctrl-alt" << "CTRL+ALT+0"
                                       << "显示/隐藏窗口（Ctrl+Alt）";
        QTest::newRow("window toggle, keypad") << 0x60u << 3u << "KDE" << "window-toggle-keypad-ctrl-alt"
                                               << "CTRL+ALT+NUM+0" << "显示/隐藏窗口（小键盘）（Ctrl+Alt）";
        // Letters go into the trigger in lower case (0x51 gives q), while named keys such as F1
        // and Page_Down keep their capitals.
        QTest::newRow("quit") << 0x51u << 3u << "KDE" << "window-quit-ctrl-alt" << "CTRL+ALT+q" << "退出（Ctrl+Alt）";
        QTest::newRow("all four modifiers") << 0x70u << 15u << "KDE" << "key-f1-ctrl-alt-shift-logo"
                                            << "CTRL+ALT+SHIFT+LOGO+F1" << "快捷键 F1（Ctrl+Alt+Shift+Win）";
        QTest::newRow("named key") << 0x22u << 4u << "KDE" << "key-page-down-shift" << "SHIFT+Page_Down"
                                   << "快捷键 Page_Down（Shift）";
        QTest::newRow("a letter") << 0x41u << 8u << "KDE" << "key-a-logo" << "LOGO+a" << "快捷键 a（Win）";
        // A key that can't be mapped empties all three strings; the modifiers in flags 3 must not
        // leave a bare "CTRL+ALT" behind.
        QTest::newRow("no such key") << 0u << 3u << "KDE" << "" << "" << "";
        QTest::newRow("not a virtual-key code") << 0xFFu << 3u << "KDE" << "" << "" << "";
    }
    void forHotkey()
    {
        QFETCH(uint, virtualKey);
        QFETCH(uint, flags);
        QFETCH(QString, desktop);
        QFETCH(QString, id);
        QFETCH(QString, trigger);
        QFETCH(QString, description);
        const PortalShortcut shortcut = PortalShortcut::forHotkey(virtualKey, flags, desktop);
        QCOMPARE(shortcut.id, id);
        QCOMPARE(shortcut.trigger, trigger);
        QCOMPARE(shortcut.description, description);
    }

    void idsFollowTheModifiers()
    {
        // A desktop keeps the trigger it first stored for an id, so other
        // boxes must make another id; the same boxes always the same one.
        QSet<QString> ids;
        // Flags 0 to 15 are every subset of the four modifier bits, so 16 distinct ids mean no two
        // subsets collide.
        for (uint flags = 0; flags < 16; ++flags)
            ids.insert(PortalShortcut::forHotkey(0x65, flags, QStringLiteral("KDE")).id);
        QCOMPARE(ids.size(), 16);
        // The desktop may change the trigger's spelling but not the id.
        QCOMPARE(PortalShortcut::forHotkey(0x35, 3, QStringLiteral("KDE")).id,
                 PortalShortcut::forHotkey(0x35, 3, QStringLiteral("GNOME")).id);
    }

    // KDE's "NUM+5" answers with Num Lock on or off; the keysym "KP_5" of the
    // other desktops is "KP_Begin" with Num Lock off, so a keypad key's tip
    // tells it there.
    void keypadNeedsNumLock_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("needs");
        QTest::newRow("KDE") << "KDE" << false;
        QTest::newRow("KDE in a list") << "ubuntu:KDE" << false;
        QTest::newRow("GNOME") << "GNOME" << true;
        QTest::newRow("unknown") << "" << true;
    }
    void keypadNeedsNumLock()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, needs);
        QCOMPARE(PortalShortcut::keypadNeedsNumLock(desktop), needs);
    }
};

// No application object is created; the tests call static functions with plain values and need no
// event loop.
QTEST_APPLESS_MAIN(TestPortalShortcut)
#include "tst_portalshortcut.moc"
