// Runs on Windows (here: under Wine). The real window and its keys with the
// real hotkey backend: what the program passes to RegisterHotKey is watched at
// the executable's import table, and presses are keyboard input (SendInput)
// that the system itself turns into WM_HOTKEY messages.
#include "RecordingShell.h"
#include "app/Widget.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <windows.h>

// The executable's import slots of the two calls: every caller in the program
// goes through them.
extern "C" {
extern decltype(&RegisterHotKey) __imp_RegisterHotKey;
extern decltype(&UnregisterHotKey) __imp_UnregisterHotKey;
}

namespace {

struct Registration
{
    int id;
    UINT flags;
    UINT key;
    bool accepted;
};

// Every RegisterHotKey call, and the registrations alive by identifier.
QList<Registration> registrations;
QHash<int, QPair<UINT, UINT>> live;
QStringList sharedIdentifiers;

decltype(&RegisterHotKey) systemRegister = nullptr;
decltype(&UnregisterHotKey) systemUnregister = nullptr;

BOOL WINAPI watchRegister(HWND window, int id, UINT flags, UINT key)
{
    const BOOL accepted = systemRegister(window, id, flags, key);
    registrations.append({id, flags, key, accepted != 0});
    if (accepted) {
        if (live.contains(id))
            sharedIdentifiers << QStringLiteral("0x%1: key 0x%2 flags 0x%3 over key 0x%4 flags 0x%5")
                                     .arg(id, 0, 16)
                                     .arg(key, 0, 16)
                                     .arg(flags, 0, 16)
                                     .arg(live.value(id).first, 0, 16)
                                     .arg(live.value(id).second, 0, 16);
        live.insert(id, {key, flags});
    }
    return accepted;
}

BOOL WINAPI watchUnregister(HWND window, int id)
{
    const BOOL released = systemUnregister(window, id);
    if (released)
        live.remove(id);
    return released;
}

template <typename Function>
bool replaceImport(Function *slot, Function replacement, Function *original)
{
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return false;
    *original = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

// Presses the keys in order and releases them in reverse, as a hand would.
void pressKeys(const QVector<WORD> &keys)
{
    QVector<INPUT> input;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < keys.size(); ++i) {
            INPUT in;
            ZeroMemory(&in, sizeof in);
            in.type = INPUT_KEYBOARD;
            in.ki.wVk = pass == 0 ? keys.at(i) : keys.at(keys.size() - 1 - i);
            in.ki.dwFlags = pass == 0 ? 0 : KEYEVENTF_KEYUP;
            input.append(in);
        }
    }
    SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
}

QCheckBox *modifierBox(PushButton *key, const QString &text)
{
    for (QCheckBox *box : key->findChildren<QCheckBox *>())
        if (box->text() == text)
            return box;
    return nullptr;
}

} // namespace

class TestHotkeysWin : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingShell> shell;
    std::unique_ptr<Widget> window;
    QList<int> exits;

    QString file(const QString &name)
    {
        QFile f(dir->path() + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    }
    PushButton *key(bool keypad, int number) const
    {
        for (PushButton *k : window->findChildren<PushButton *>())
            if (k->keypad() == keypad && k->keyNumber() == number)
                return k;
        return nullptr;
    }
    int openedCount(const QString &target) const
    {
        return shell->summary().count(QStringLiteral("openDocument ") + target);
    }
    // A press, then what it must do: open the key's target, or turn the window.
    bool pressActs(const QVector<WORD> &keys, PushButton *bound)
    {
        if (bound) {
            const int before = openedCount(bound->target());
            pressKeys(keys);
            return QTest::qWaitFor([&] { return openedCount(bound->target()) == before + 1; }, 10000);
        }
        const bool visible = window->isVisible();
        pressKeys(keys);
        return QTest::qWaitFor([&] { return window->isVisible() != visible; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(replaceImport(&__imp_RegisterHotKey, &watchRegister, &systemRegister));
        QVERIFY(replaceImport(&__imp_UnregisterHotKey, &watchUnregister, &systemUnregister));
        Widget::exitFunction() = [this](int status) { exits << status; };

        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        writeDefaultConfig();
        // Pairs whose identifiers were once the same (key XOR flags): main 1
        // with Alt+Ctrl and main 3 with Alt; main 2 with Alt and the window's
        // Ctrl+Alt+0; keypad 1 with Ctrl and the window's Ctrl+Alt+keypad 0.
        const QList<std::tuple<bool, int, QString>> bindings{{false, 1, QStringLiteral("Alt|Ctrl")},
                                                             {false, 2, QStringLiteral("Alt")},
                                                             {false, 3, QStringLiteral("Alt")},
                                                             {true, 1, QStringLiteral("Ctrl")}};
        for (const auto &binding : bindings) {
            const QStringList element = keyElementPath(std::get<0>(binding), std::get<1>(binding));
            const QString target = file(QStringLiteral("%1%2.txt")
                                            .arg(std::get<0>(binding) ? QStringLiteral("keypad") : QStringLiteral("main"))
                                            .arg(std::get<1>(binding)));
            QtXMLHelper(configFilePath(), element).setNodeAttribute(QStringLiteral("fullFilePath"), target);
            QtXMLHelper(configFilePath(), element).setNodeAttribute(QStringLiteral("shortcuts"), std::get<2>(binding));
        }

        shell.reset(new RecordingShell);
        window.reset(new Widget);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanupTestCase()
    {
        window.reset();
        shell.reset();
        setConfigFilePathOverride(QString());
        replaceImport(&__imp_RegisterHotKey, systemRegister, &systemRegister);
        replaceImport(&__imp_UnregisterHotKey, systemUnregister, &systemUnregister);
    }

    // What the window and keys asked the system for at start-up.
    void registrationsAtStartUp()
    {
        QStringList asked;
        for (const Registration &r : qAsConst(registrations))
            asked << QStringLiteral("key 0x%1 flags 0x%2").arg(r.key, 0, 16).arg(r.flags & ~UINT(MOD_NOREPEAT), 0, 16);
        // The four bound keys and the three window hotkeys; the keypad toggle
        // first asks for the main row's Ctrl+Alt+0, which is refused.
        QCOMPARE(asked, (QStringList{"key 0x31 flags 0x3", "key 0x32 flags 0x1", "key 0x33 flags 0x1",
                                     "key 0x61 flags 0x2", "key 0x51 flags 0x3", "key 0x30 flags 0x3",
                                     "key 0x30 flags 0x3", "key 0x60 flags 0x3"}));
        for (const Registration &r : qAsConst(registrations)) {
            // A held combination is one press: no keyboard repeats.
            QVERIFY2(r.flags & MOD_NOREPEAT, qPrintable(QString::number(r.flags, 16)));
            QVERIFY(r.id >= 0 && r.id <= 0xBFFF);
        }
        QCOMPARE(registrations.at(6).accepted, false);
        QVERIFY2(sharedIdentifiers.isEmpty(), qPrintable(sharedIdentifiers.join(QStringLiteral("; "))));
        QCOMPARE(live.size(), 7);
    }

    // A press reported with the no-repeat flag among the modifiers is the
    // same combination.
    void pressWithNoRepeatFlag()
    {
        PushButton *main1 = key(false, 1);
        QVERIFY(main1);
        const int before = openedCount(main1->target());
        const auto it = std::find_if(live.cbegin(), live.cend(), [](const QPair<UINT, UINT> &pair) {
            return pair.first == '1' && (pair.second & ~UINT(MOD_NOREPEAT)) == (MOD_CONTROL | MOD_ALT);
        });
        QVERIFY(it != live.cend());
        QVERIFY(PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, WPARAM(it.key()),
                                   MAKELPARAM(MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, '1')));
        QTRY_COMPARE(openedCount(main1->target()), before + 1);
    }

    // Each key of a pair fires, at start and after the other key of the pair
    // was unticked, ticked again and bound anew.
    void collidingPairsFire_data()
    {
        QTest::addColumn<QVector<WORD>>("keys");
        QTest::addColumn<bool>("firesKeypad");
        QTest::addColumn<int>("firesNumber"); // 0: the window turns
        QTest::addColumn<bool>("otherKeypad");
        QTest::addColumn<int>("otherNumber"); // 0: a window hotkey
        QTest::addColumn<QString>("otherBox");
        QTest::newRow("Ctrl+Alt+1, main 3 changes")
            << QVector<WORD>{VK_CONTROL, VK_MENU, '1'} << false << 1 << false << 3 << "Alt";
        QTest::newRow("Alt+3, main 1 changes")
            << QVector<WORD>{VK_MENU, '3'} << false << 3 << false << 1 << "Alt";
        QTest::newRow("Alt+2 beside the window's Ctrl+Alt+0")
            << QVector<WORD>{VK_MENU, '2'} << false << 2 << false << 0 << "";
        QTest::newRow("Ctrl+Alt+0, main 2 changes")
            << QVector<WORD>{VK_CONTROL, VK_MENU, '0'} << false << 0 << false << 2 << "Alt";
        QTest::newRow("Ctrl+keypad 1 beside the window's Ctrl+Alt+keypad 0")
            << QVector<WORD>{VK_CONTROL, VK_NUMPAD1} << true << 1 << false << 0 << "";
        QTest::newRow("Ctrl+Alt+keypad 0, keypad 1 changes")
            << QVector<WORD>{VK_CONTROL, VK_MENU, VK_NUMPAD0} << false << 0 << true << 1 << "Ctrl";
    }
    void collidingPairsFire()
    {
        QFETCH(QVector<WORD>, keys);
        QFETCH(bool, firesKeypad);
        QFETCH(int, firesNumber);
        QFETCH(bool, otherKeypad);
        QFETCH(int, otherNumber);
        QFETCH(QString, otherBox);
        PushButton *fires = firesNumber ? key(firesKeypad, firesNumber) : nullptr;
        QVERIFY(!firesNumber || fires);

        QVERIFY2(pressActs(keys, fires), "at start");
        if (otherNumber == 0)
            return;
        PushButton *other = key(otherKeypad, otherNumber);
        QVERIFY(other);
        QCheckBox *box = modifierBox(other, otherBox);
        QVERIFY(box && box->isChecked());

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(!box->isChecked());
        QVERIFY2(pressActs(keys, fires), "after the other key was unticked");

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY2(pressActs(keys, fires), "after the other key was ticked again");

        const QString target = file(QStringLiteral("rebound-%1%2.txt").arg(otherKeypad).arg(otherNumber));
        QGuiApplication::clipboard()->setText(target);
        QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(other->target(), target);
        QVERIFY2(pressActs(keys, fires), "after the other key was bound anew");
        QVERIFY2(sharedIdentifiers.isEmpty(), qPrintable(sharedIdentifiers.join(QStringLiteral("; "))));
    }

    // Another thread stands for another program: a hotkey registered without
    // a window belongs to its thread, and the system refuses it to any other.
    // Once that thread lets go, the key's hotkey is registered by itself: its
    // mark goes and a press opens the target, with no box ticked again.
    void takenHotkeyComesBack()
    {
        PushButton *main5 = key(false, 5);
        QVERIFY(main5);
        std::atomic<int> holding{0};
        std::atomic<bool> letGo{false};
        std::thread other([&] {
            const int id = 0x3000;
            holding = systemRegister(nullptr, id, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, '5') ? 1 : -1;
            while (!letGo)
                Sleep(10);
            systemUnregister(nullptr, id);
        });
        QTRY_VERIFY(holding != 0);
        QCOMPARE(int(holding), 1);

        for (const QString &text : {QStringLiteral("Alt"), QStringLiteral("Ctrl")}) {
            QCheckBox *box = modifierBox(main5, text);
            QVERIFY(box && !box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QVERIFY(box->isChecked());
        }
        const QString target = file(QStringLiteral("taken5.txt"));
        QGuiApplication::clipboard()->setText(target);
        QTest::keyClick(main5, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(main5->target(), target);
        QCOMPARE(main5->hotkeyState(), HotkeyState::Refused);

        letGo = true;
        other.join();
        QTRY_COMPARE_WITH_TIMEOUT(main5->hotkeyState(), HotkeyState::Registered, 20000);
        QVERIFY(pressActs({VK_CONTROL, VK_MENU, '5'}, main5));
    }
};

QTEST_MAIN(TestHotkeysWin)
#include "tst_hotkeys_win.moc"
