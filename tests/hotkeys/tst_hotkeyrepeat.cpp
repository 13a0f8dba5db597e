#include "hotkeys/HotkeyRepeatFilter.h"
#include "hotkeys/KeyCodes.h"

#include <QSet>
#include <QtTest>

// One launch per press where the system repeats a held hotkey (Wine ignores
// MOD_NOREPEAT): the filter the Windows backend puts every WM_HOTKEY through,
// against a keyboard whose keys the test holds and lets go.
class TestHotkeyRepeat : public QObject
{
    Q_OBJECT

    QSet<quint32> down;
    HotkeyRepeatFilter filter{[this](quint32 key) { return down.contains(key); }};

    static constexpr quint32 ctrlAlt = HotkeyFlag::Control | HotkeyFlag::Alt;
    static constexpr quint32 five = VirtualKey::Digit0 + 5;

    void hold(std::initializer_list<quint32> keys)
    {
        for (quint32 key : keys)
            down.insert(key);
    }

private Q_SLOTS:
    void init() { down.clear(); filter = HotkeyRepeatFilter([this](quint32 key) { return down.contains(key); }); }

    // Held for three seconds at Wine's rate: one launch, not 36.
    void heldCombinationLaunchesOnce()
    {
        hold({VirtualKey::Control, VirtualKey::Menu, five});
        int launches = 0;
        for (int repeat = 0; repeat < 36; ++repeat) {
            if (filter.isNewPress(five, ctrlAlt))
                ++launches;
            filter.poll();
        }
        QCOMPARE(launches, 1);
    }

    // Let go and pressed again: a new press, whichever of its keys was let go.
    void pressedAgainAfterLettingGo_data()
    {
        QTest::addColumn<quint32>("letGo");
        QTest::newRow("the digit") << five;
        QTest::newRow("Ctrl") << VirtualKey::Control;
        QTest::newRow("Alt") << VirtualKey::Menu;
    }
    void pressedAgainAfterLettingGo()
    {
        QFETCH(quint32, letGo);
        hold({VirtualKey::Control, VirtualKey::Menu, five});
        QVERIFY(filter.isNewPress(five, ctrlAlt));
        QVERIFY(filter.poll());
        down.remove(letGo);
        QVERIFY(!filter.poll());
        down.insert(letGo);
        // All keys down again when the press arrives: new all the same.
        QVERIFY(filter.isNewPress(five, ctrlAlt));
        QVERIFY(!filter.isNewPress(five, ctrlAlt));
    }

    // A press that arrives after its keys are up is no repeat, polled or not.
    void pressArrivingAfterTheKeysAreUp()
    {
        hold({VirtualKey::Control, VirtualKey::Menu, five});
        QVERIFY(filter.isNewPress(five, ctrlAlt));
        down.clear();
        QVERIFY(filter.isNewPress(five, ctrlAlt));
    }

    // Another combination while the first is still held is its own press;
    // the keypad's 5 is not the main row's.
    void otherCombinationsAreTheirOwn()
    {
        hold({VirtualKey::Control, VirtualKey::Menu, five, VirtualKey::keypadKey(5)});
        QVERIFY(filter.isNewPress(five, ctrlAlt));
        QVERIFY(filter.isNewPress(VirtualKey::keypadKey(5), ctrlAlt));
        QVERIFY(filter.isNewPress(five, HotkeyFlag::Control));
        QVERIFY(!filter.isNewPress(five, HotkeyFlag::Control));
    }

    // The bare keypad digit (no modifier) and the Windows key on either side.
    void modifiersOfEveryKind()
    {
        hold({VirtualKey::keypadKey(7)});
        QVERIFY(filter.isNewPress(VirtualKey::keypadKey(7), 0));
        QVERIFY(!filter.isNewPress(VirtualKey::keypadKey(7), 0));
        hold({VirtualKey::RightWin, VirtualKey::Shift, five});
        const quint32 winShift = HotkeyFlag::Win | HotkeyFlag::Shift;
        QVERIFY(filter.isNewPress(five, winShift));
        QVERIFY(!filter.isNewPress(five, winShift));
        down.remove(VirtualKey::RightWin);
        QVERIFY(filter.isNewPress(five, winShift));
    }
};

QTEST_GUILESS_MAIN(TestHotkeyRepeat)
#include "tst_hotkeyrepeat.moc"
