/*
 * Checks how global shortcut objects register, replace, release and dispatch key combinations, by
 * comparing the exact calls that arrive at a recording backend. A typical test calls
 * setShortcut(), compares the backend's calls and held pairs with strings built by reg() and
 * unreg(), then feeds presses and counts the activated() signals. A combination is a pair of
 * native key and flag bits, where Alt is 1, Ctrl 2, Shift 4 and Meta 8. The shortcut table and the
 * count of filter users are static, so they carry over from test to test; cleanup() therefore
 * demands that both are empty.
 */
#include "LogCapture.h"
#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "hotkeys/QxtGlobalShortcut_p.h"
#include "RecordingHotkeys.h"

#include <QAbstractEventDispatcher>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The service's bookkeeping, against a recording stand-in for the system.
class TestGlobalShortcut : public QObject
{
    Q_OBJECT

private:
    // Constructing one is enough to put it in the shortcuts' path: no test hands it to them. Tests
    // read calls, the requests in order, and held, the pairs registered now, and set refuseAll to
    // have registrations turned down.
    std::unique_ptr<RecordingHotkeys> system;

    // A press as the system reports it, through the dispatcher's filters.
    static bool press(quint32 key, quint32 flags) { return RecordingHotkeys::press(key, flags); }
    // The line expected in calls for one registration, with key and flags in lower-case
    // hexadecimal and the answer as 1 or 0: reg(0x51, 0x3, true) gives "register 51 3 1". The text
    // has to match what the recording backend writes, character for character.
    static QString reg(quint32 key, quint32 flags, bool ok)
    {
        return QStringLiteral("register %1 %2 %3").arg(key, 0, 16).arg(flags, 0, 16).arg(ok ? 1 : 0);
    }
    // The counterpart for a release. A release that the service turns down itself, because the
    // object does not own the pair, leaves no such line at all; refusedSequence() relies on that.
    static QString unreg(quint32 key, quint32 flags, bool ok)
    {
        return QStringLiteral("unregister %1 %2 %3").arg(key, 0, 16).arg(flags, 0, 16).arg(ok ? 1 : 0);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so calls starts empty
    // and a test can compare the whole list instead of searching in it.
    void init()
    {
        system.reset(new RecordingHotkeys);
    }
    // Runs after a failed test too. Objects on the stack are gone by then, but a test that returns
    // early from a failed check leaks those it made with new, and the checks here then fail as
    // well.
    void cleanup()
    {
        QVERIFY2(QxtGlobalShortcutPrivate::shortcutTable.isEmpty(), "an object outlived its test");
        QCOMPARE(QxtGlobalShortcutPrivate::filterUsers, 0);
        system.reset();
    }

    void version()
    {
        QCOMPARE(QByteArray(qxtVersion()), QByteArray("0.7.0"));
    }

    // The offsets skip what QObject itself declares, so only the class's own members are compared.
    // Methods come with signals first, and setEnabled and setDisabled appear twice because moc
    // lists a further signature for a call that leaves out a default argument.
    void metaObject()
    {
        const QMetaObject &mo = QxtGlobalShortcut::staticMetaObject;
        QStringList methods;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            methods << QString::fromLatin1(mo.method(i).methodSignature());
        QCOMPARE(methods, QStringList({"activated()", "setEnabled(bool)", "setEnabled()", "setDisabled(bool)",
                                       "setDisabled()"}));
        QCOMPARE(mo.method(mo.methodOffset()).methodType(), QMetaMethod::Signal);

        QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 2);
        const QMetaProperty enabled = mo.property(mo.propertyOffset());
        const QMetaProperty shortcut = mo.property(mo.propertyOffset() + 1);
        QCOMPARE(QByteArray(enabled.name()), QByteArray("enabled"));
        QCOMPARE(enabled.userType(), int(QMetaType::Bool));
        QCOMPARE(QByteArray(shortcut.name()), QByteArray("shortcut"));
        QCOMPARE(shortcut.userType(), qMetaTypeId<QKeySequence>());

        // The property writes through the one-argument form.
        QxtGlobalShortcut s;
        QVERIFY(s.setProperty("shortcut", QKeySequence("Ctrl+Alt+Q")));
        QCOMPARE(system->calls, QStringList{reg(0x51, 0x3, true)});
        // Disabling through the property must not touch the stored sequence, which is read back
        // below.
        QVERIFY(s.setProperty("enabled", false));
        QCOMPARE(s.isEnabled(), false);
        QCOMPARE(s.property("shortcut").value<QKeySequence>(), QKeySequence("Ctrl+Alt+Q"));
    }

    // Every pair a caller can make (a virtual-key code and any of the four
    // modifier flags) has a name of its own, within the range RegisterHotKey
    // leaves to applications.
    void identifiersAreDistinct()
    {
        // Maps an identifier back to the pair that took it, so that a clash can name both pairs.
        // The loops try 256 keys with 16 flag sets, 4096 pairs in all.
        QHash<int, QPair<quint32, quint32>> named;
        for (quint32 key = 0; key <= 0xFF; ++key) {
            for (quint32 flags = 0; flags <= 0xF; ++flags) {
                const int id = NativeHotkeys::registrationIdentifier(key, flags);
                QVERIFY2(id >= 0 && id <= 0xBFFF, qPrintable(QStringLiteral("key %1 flags %2").arg(key).arg(flags)));
                QVERIFY2(!named.contains(id), qPrintable(QStringLiteral("key %1 flags %2 and key %3 flags %4")
                                                             .arg(key)
                                                             .arg(flags)
                                                             .arg(named.value(id).first)
                                                             .arg(named.value(id).second)));
                named.insert(id, {key, flags});
            }
        }
        // No virtual key, or no set of modifiers: nothing to name.
        QCOMPARE(NativeHotkeys::registrationIdentifier(0x100, 0x3), -1);
        // 0x4003 is Alt and Ctrl, 0x3, plus a bit beyond the four flags. The whole set is turned
        // down; merely dropping the extra bit would return the identifier of 0x35 with 0x3, which
        // belongs to another pair.
        QCOMPARE(NativeHotkeys::registrationIdentifier(0x35, 0x4003), -1);
    }

    // The expected values are Windows virtual-key codes, whatever the platform of the run. The
    // mapping is not one to one: Tab and Backtab share 0x09, Return and Enter share 0x0D, so such
    // a pair of Qt keys ends up as the same combination when the modifiers are equal.
    void keyMapping_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("nativeKey");
        QTest::newRow("Space") << int(Qt::Key_Space) << 0x20u;
        QTest::newRow("Asterisk") << int(Qt::Key_Asterisk) << 0x6Au;
        QTest::newRow("Plus") << int(Qt::Key_Plus) << 0x6Bu;
        QTest::newRow("Comma") << int(Qt::Key_Comma) << 0x6Cu;
        QTest::newRow("Minus") << int(Qt::Key_Minus) << 0x6Du;
        QTest::newRow("Slash") << int(Qt::Key_Slash) << 0x6Fu;
        QTest::newRow("0") << int(Qt::Key_0) << 0x30u;
        QTest::newRow("5") << int(Qt::Key_5) << 0x35u;
        QTest::newRow("9") << int(Qt::Key_9) << 0x39u;
        QTest::newRow("A") << int(Qt::Key_A) << 0x41u;
        QTest::newRow("Q") << int(Qt::Key_Q) << 0x51u;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0x5Au;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0x1Bu;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0x09u;
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << 0x09u;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0x08u;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0x0Du;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << 0x0Du;
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 0x2Du;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0x2Eu;
        QTest::newRow("Pause") << int(Qt::Key_Pause) << 0x13u;
        QTest::newRow("Print") << int(Qt::Key_Print) << 0x2Au;
        QTest::newRow("Clear") << int(Qt::Key_Clear) << 0x0Cu;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0x24u;
        QTest::newRow("End") << int(Qt::Key_End) << 0x23u;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0x25u;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0x26u;
        QTest::newRow("Right") << int(Qt::Key_Right) << 0x27u;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0x28u;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0x21u;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0x22u;
        // Function keys count up from 0x70: F12 is 0x70 + 11 = 0x7B and F24 is 0x70 + 23 = 0x87.
        // F25, further down, is past the end and gives 0.
        QTest::newRow("F1") << int(Qt::Key_F1) << 0x70u;
        QTest::newRow("F12") << int(Qt::Key_F12) << 0x7Bu;
        QTest::newRow("F24") << int(Qt::Key_F24) << 0x87u;
        QTest::newRow("VolumeDown") << int(Qt::Key_VolumeDown) << 0xAEu;
        QTest::newRow("VolumeMute") << int(Qt::Key_VolumeMute) << 0xADu;
        QTest::newRow("VolumeUp") << int(Qt::Key_VolumeUp) << 0xAFu;
        QTest::newRow("MediaPlay") << int(Qt::Key_MediaPlay) << 0xB3u;
        QTest::newRow("MediaStop") << int(Qt::Key_MediaStop) << 0xB2u;
        QTest::newRow("MediaPrevious") << int(Qt::Key_MediaPrevious) << 0xB1u;
        QTest::newRow("MediaNext") << int(Qt::Key_MediaNext) << 0xB0u;
        // Not in the table: the system is still asked, with key 0.
        QTest::newRow("Period") << int(Qt::Key_Period) << 0u;
        QTest::newRow("Semicolon") << int(Qt::Key_Semicolon) << 0u;
        QTest::newRow("SysReq") << int(Qt::Key_SysReq) << 0u;
        QTest::newRow("NumLock") << int(Qt::Key_NumLock) << 0u;
        QTest::newRow("ScrollLock") << int(Qt::Key_ScrollLock) << 0u;
        QTest::newRow("Help") << int(Qt::Key_Help) << 0u;
        QTest::newRow("F25") << int(Qt::Key_F25) << 0u;
        // The keypad bit stays in the value that is looked up, so it matches no entry, although
        // plain 5 and Plus do. A keypad key has to be asked for by its native code, through the
        // two-argument form.
        QTest::newRow("keypad 5") << int(Qt::KeypadModifier | Qt::Key_5) << 0u;
        QTest::newRow("keypad Plus") << int(Qt::KeypadModifier | Qt::Key_Plus) << 0u;
    }
    // Each row is checked twice: on the conversion alone, and through setShortcut() to see that
    // the converted key is what the system is asked for.
    void keyMapping()
    {
        QFETCH(int, qtKey);
        QFETCH(quint32, nativeKey);
        QCOMPARE(QxtGlobalShortcutPrivate::toNativeKeyCode(Qt::Key(qtKey)), nativeKey);

        QxtGlobalShortcut s;
        // Rows with native key 0 succeed as well, since nobody holds that pair in the new backend.
        // Ctrl+Alt makes the flags 0x3, so Q is recorded as "register 51 3 1" and Period as
        // "register 0 3 1".
        QVERIFY(s.setShortcut(QKeySequence(qtKey | Qt::CTRL | Qt::ALT)));
        QCOMPARE(system->calls, QStringList{reg(nativeKey, 0x3, true)});
        // The key is kept as given, outside-the-table bits included.
        QCOMPARE(s.shortcut()[0], qtKey | int(Qt::CTRL | Qt::ALT));
    }

    // The flags combine bit by bit: Control 0x2 with Alt 0x1 is 0x3, and all four give 0xF. A
    // modifier without a flag of its own leaves the result unchanged instead of making the
    // conversion fail.
    void modifierMapping_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("flags");
        QTest::newRow("none") << 0 << 0x0u;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << 0x4u;
        QTest::newRow("Control") << int(Qt::ControlModifier) << 0x2u;
        QTest::newRow("Alt") << int(Qt::AltModifier) << 0x1u;
        QTest::newRow("Meta") << int(Qt::MetaModifier) << 0x8u;
        QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier) << 0x3u;
        QTest::newRow("all four") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)
                                  << 0xFu;
        QTest::newRow("keypad bit adds nothing") << int(Qt::KeypadModifier | Qt::AltModifier) << 0x1u;
        QTest::newRow("group switch adds nothing") << int(Qt::GroupSwitchModifier) << 0x0u;
    }
    void modifierMapping()
    {
        QFETCH(int, modifiers);
        QFETCH(quint32, flags);
        QCOMPARE(QxtGlobalShortcutPrivate::toNativeModifiers(Qt::KeyboardModifiers(modifiers)), flags);

        // Through the two-argument form, where the sequence gives only modifiers.
        QxtGlobalShortcut s;
        // Key_X is there to be ignored: the registration must name 0x65, not the 0x58 that X would
        // convert to. In the row without modifiers the sequence is a plain X, and the flags are 0.
        QVERIFY(s.setShortcut(QKeySequence(modifiers | Qt::Key_X), 0x65));
        QCOMPARE(system->calls, QStringList{reg(0x65, flags, true)});
    }

    void registersAndDispatchesOncePerPress()
    {
        QxtGlobalShortcut s(QKeySequence("Ctrl+Alt+Q"));
        QSignalSpy activated(&s, &QxtGlobalShortcut::activated);
        QCOMPARE(system->calls, QStringList{reg(0x51, 0x3, true)});

        // The filter never swallows the event nor writes a result.
        QCOMPARE(press(0x51, 0x3), false);
        QCOMPARE(activated.count(), 1);
        // Each press the system delivers is one emission (a held key
        // delivers one press: the backends see to it).
        press(0x51, 0x3);
        press(0x51, 0x3);
        QCOMPARE(activated.count(), 3);
        // Other combinations are not this object's.
        press(0x51, 0x1);
        // This press differs from the registered pair in its key, the one before it only in its
        // flags: both halves have to match.
        press(0x52, 0x3);
        QCOMPARE(activated.count(), 3);
    }

    // No event loop runs between the press and the check, so a queued emission would leave ran
    // false. Slots therefore run inside the dispatcher's filter, before press() returns.
    void activationIsSynchronous()
    {
        QxtGlobalShortcut s(QKeySequence("Ctrl+Alt+Q"));
        bool ran = false;
        connect(&s, &QxtGlobalShortcut::activated, &s, [&ran] { ran = true; });
        press(0x51, 0x3);
        QVERIFY(ran);
    }

    void nativeKeyForm()
    {
        QxtGlobalShortcut s;
        QSignalSpy activated(&s, &QxtGlobalShortcut::activated);
        QVERIFY(s.setShortcut(QKeySequence("Alt+Ctrl+5"), 0x65));
        QCOMPARE(system->calls, QStringList{reg(0x65, 0x3, true)});
        // Only the modifiers of the sequence count.
        QCOMPARE(s.shortcut(), QKeySequence(int(Qt::CTRL | Qt::ALT)));
        QCOMPARE(s.shortcut()[0] & ~int(Qt::KeyboardModifierMask), 0);
        press(0x65, 0x3);
        // 0x35 is what the 5 in the sequence would convert to. It was never registered, so this
        // press must not count and the total stays at 1.
        press(0x35, 0x3);
        QCOMPARE(activated.count(), 1);
    }

    // An empty sequence has no modifiers, so the key is registered bare, with flags 0. The stored
    // shortcut stays empty all the same: an empty shortcut() does not mean that the object holds
    // nothing.
    void nativeKeyWithEmptySequenceIsBare()
    {
        QxtGlobalShortcut s;
        QVERIFY(s.setShortcut(QKeySequence(), 0x61));
        QCOMPARE(system->calls, QStringList{reg(0x61, 0x0, true)});
        QCOMPARE(s.shortcut(), QKeySequence());
    }

    // A native key of 0 is refused without asking the system and without a message. The
    // one-argument form differs: there a key that converts to 0 is passed on, as
    // keyOutsideTableIsAskedAsZero() shows.
    void nativeKeyZeroRegistersNothing()
    {
        LogCapture log;
        QxtGlobalShortcut s;
        QCOMPARE(s.setShortcut(QKeySequence("Ctrl+Alt+5"), 0), false);
        QVERIFY(system->calls.isEmpty());
        QVERIFY(log.all().isEmpty());
        QCOMPARE(s.shortcut(), QKeySequence());

        // After a real one, a native key of 0 still releases it first.
        QVERIFY(s.setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65));
        QCOMPARE(s.setShortcut(QKeySequence("Ctrl+Alt+5"), 0), false);
        QCOMPARE(system->calls, QStringList({reg(0x65, 0x3, true), unreg(0x65, 0x3, true)}));
        QVERIFY(system->held.isEmpty());
    }

    // Period and semicolon both convert to 0, so with Ctrl they become the same pair (0, 0x2). The
    // second request fails although its key is a different one.
    void keyOutsideTableIsAskedAsZero()
    {
        QxtGlobalShortcut first(QKeySequence("Ctrl+."));
        QCOMPARE(system->calls, QStringList{reg(0, 0x2, true)});
        // The answer is the system's: here the combination (0, Ctrl) is held.
        LogCapture log;
        QxtGlobalShortcut second;
        QCOMPARE(second.setShortcut(QKeySequence("Ctrl+;")), false);
        QCOMPARE(log.messages(), QStringList{"QxtGlobalShortcut failed to register: \"Ctrl+;\""});
    }

    void multiKeySequenceUsesFirstKey()
    {
        QxtGlobalShortcut s;
        QVERIFY(s.setShortcut(QKeySequence("Ctrl+Alt+A, B, Shift+C")));
        // 0x41 is A. The later parts, B and Shift+C, cause no call and are missing from the stored
        // shortcut too.
        QCOMPARE(system->calls, QStringList{reg(0x41, 0x3, true)});
        QCOMPARE(s.shortcut(), QKeySequence("Ctrl+Alt+A"));
    }

    void refusedSequence()
    {
        QxtGlobalShortcut first(QKeySequence("Ctrl+Alt+Q"));
        QxtGlobalShortcut second;
        QSignalSpy firstActivated(&first, &QxtGlobalShortcut::activated);
        QSignalSpy secondActivated(&second, &QxtGlobalShortcut::activated);

        LogCapture log;
        QCOMPARE(second.setShortcut(QKeySequence("Ctrl+Alt+Q")), false);
        QCOMPARE(log.messages(), QStringList{"QxtGlobalShortcut failed to register: \"Ctrl+Alt+Q\""});
        // The refused combination is kept as the object's shortcut.
        QCOMPARE(second.shortcut(), QKeySequence("Ctrl+Alt+Q"));

        press(0x51, 0x3);
        QCOMPARE(firstActivated.count(), 1);
        QCOMPARE(secondActivated.count(), 0);

        // Asking again first releases the refused sequence, which is not its.
        log.clear();
        system->calls.clear();
        QVERIFY(second.setShortcut(QKeySequence("Ctrl+Alt+W")));
        // The failed release is logged but does not stop the new registration. No unregister line
        // is in calls: the service does not pass on a release for a pair the object does not own,
        // which would take Ctrl+Alt+Q from the first object.
        QCOMPARE(log.messages(), QStringList{"QxtGlobalShortcut failed to unregister: \"Ctrl+Alt+Q\""});
        QCOMPARE(system->calls, QStringList{reg(0x57, 0x3, true)});
        press(0x51, 0x3);
        QCOMPARE(firstActivated.count(), 2);
    }

    void refusedByAnotherProgram()
    {
        system->refuseAll = true;
        LogCapture log;
        QxtGlobalShortcut s;
        QCOMPARE(s.setShortcut(QKeySequence("Meta+Shift+F5")), false);
        QCOMPARE(log.messages(), QStringList{"QxtGlobalShortcut failed to register: \"Meta+Shift+F5\""});
        QCOMPARE(s.setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65), false);
        // The captured list grows over both attempts, so the first message is repeated here.
        // Nothing is logged about releasing the refused sequence in between, unlike in
        // refusedSequence(), where the second request is a sequence again.
        QCOMPARE(log.messages(), QStringList({"QxtGlobalShortcut failed to register: \"Meta+Shift+F5\"",
                                              "QxtGlobalShortcut failed to register 1"}));
        // F5 is 0x70 + 4 = 0x74, and Meta 8 with Shift 4 is 0xC. The 0 that ends both lines shows
        // that the system was asked and said no.
        QCOMPARE(system->calls, QStringList({reg(0x74, 0xC, false), reg(0x65, 0x3, false)}));
        // The two-argument form takes the modifiers and leaves the key alone.
        QCOMPARE(s.shortcut(), QKeySequence("Ctrl+Alt+F5"));
    }

    void refusedNativeKeyKeepsTheHolder()
    {
        // Both objects are made with new so that the test decides the order in which they go: the
        // refused one first, while the holder must keep its registration.
        auto *first = new QxtGlobalShortcut;
        QVERIFY(first->setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65));
        QSignalSpy firstActivated(first, &QxtGlobalShortcut::activated);

        auto *second = new QxtGlobalShortcut;
        QSignalSpy secondActivated(second, &QxtGlobalShortcut::activated);
        {
            LogCapture log;
            QCOMPARE(second->setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65), false);
            QCOMPARE(log.messages(), QStringList{"QxtGlobalShortcut failed to register 1"});
        }
        // The modifiers are stored even though the registration was refused, so shortcut() alone
        // cannot tell whether the object holds a combination.
        QCOMPARE(second->shortcut(), QKeySequence(int(Qt::CTRL | Qt::ALT)));

        // The combination is still the first object's, on the system and here.
        press(0x65, 0x3);
        QCOMPARE(firstActivated.count(), 1);
        QCOMPARE(secondActivated.count(), 0);

        // Neither changing nor destroying the refused object gives it away.
        system->calls.clear();
        QVERIFY(second->setShortcut(QKeySequence("Ctrl+Alt+6"), 0x66));
        delete second;
        // Nothing about 0x65 is in the list: the refused object had no claim to it, so it released
        // only the 0x66 it got later.
        QCOMPARE(system->calls, QStringList({reg(0x66, 0x3, true), unreg(0x66, 0x3, true)}));
        QVERIFY(system->held.contains({0x65, 0x3}));
        press(0x65, 0x3);
        QCOMPARE(firstActivated.count(), 2);
        delete first;
        QVERIFY(system->held.isEmpty());
    }

    void replacement_data()
    {
        QTest::addColumn<bool>("nativeForm");
        QTest::newRow("sequence") << false;
        QTest::newRow("native key") << true;
    }
    // The old pair is released before the new one is requested, and with its own flags: key and
    // modifiers both change here, so a release that used the new modifiers would show up as
    // "unregister 61 4" instead of "unregister 61 3".
    void replacement()
    {
        QFETCH(bool, nativeForm);
        QxtGlobalShortcut s;
        QSignalSpy activated(&s, &QxtGlobalShortcut::activated);
        if (nativeForm) {
            QVERIFY(s.setShortcut(QKeySequence("Ctrl+Alt+1"), 0x61));
            QVERIFY(s.setShortcut(QKeySequence("Shift+1"), 0x62));
            QCOMPARE(system->calls, QStringList({reg(0x61, 0x3, true), unreg(0x61, 0x3, true), reg(0x62, 0x4, true)}));
            QCOMPARE(system->held, (QSet<QPair<quint32, quint32>>{{0x62, 0x4}}));
            press(0x61, 0x3);
            press(0x62, 0x4);
        } else {
            QVERIFY(s.setShortcut(QKeySequence("Ctrl+Alt+A")));
            QVERIFY(s.setShortcut(QKeySequence("Shift+B")));
            QCOMPARE(system->calls, QStringList({reg(0x41, 0x3, true), unreg(0x41, 0x3, true), reg(0x42, 0x4, true)}));
            QCOMPARE(system->held, (QSet<QPair<quint32, quint32>>{{0x42, 0x4}}));
            press(0x41, 0x3);
            press(0x42, 0x4);
        }
        // Two presses, one activation: the first was of the combination already given back.
        QCOMPARE(activated.count(), 1);
    }

    void destructionReleases_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<quint32>("nativeKey");
        QTest::addColumn<QStringList>("releases");
        QTest::newRow("sequence") << "Ctrl+Alt+Q" << 0u << QStringList{unreg(0x51, 0x3, true)};
        QTest::newRow("native key") << "" << 0x60u << QStringList{unreg(0x60, 0x3, true)};
        // The native key came last: it is the one combination held.
        QTest::newRow("sequence, then native key") << "Ctrl+Alt+Q" << 0x60u << QStringList{unreg(0x60, 0x3, true)};
    }
    void destructionReleases()
    {
        QFETCH(QString, sequence);
        QFETCH(quint32, nativeKey);
        QFETCH(QStringList, releases);
        auto *s = new QxtGlobalShortcut;
        if (!sequence.isEmpty())
            QVERIFY(s->setShortcut(QKeySequence(sequence)));
        if (nativeKey != 0)
            QVERIFY(s->setShortcut(QKeySequence("Ctrl+Alt+0"), nativeKey));
        // Drops what the setup recorded, so that only the destructor's calls are compared. In the
        // third row that was a registration of 0x51, its release and a registration of 0x60.
        system->calls.clear();
        LogCapture log;
        delete s;
        QCOMPARE(system->calls, releases);
        QVERIFY(system->held.isEmpty());
        QVERIFY(log.all().isEmpty());
    }

    // An object stands for one combination: asking for another through the
    // other form gives the first back, and presses of it reach nobody.
    void changingFormReleasesTheFirst_data()
    {
        QTest::addColumn<bool>("sequenceFirst");
        QTest::newRow("sequence, then native key") << true;
        QTest::newRow("native key, then sequence") << false;
    }
    void changingFormReleasesTheFirst()
    {
        QFETCH(bool, sequenceFirst);
        auto *s = new QxtGlobalShortcut;
        QSignalSpy activated(s, &QxtGlobalShortcut::activated);
        LogCapture log;
        if (sequenceFirst) {
            QVERIFY(s->setShortcut(QKeySequence("Ctrl+Alt+A")));
            QVERIFY(s->setShortcut(QKeySequence("Ctrl+Alt+1"), 0x61));
            QCOMPARE(system->calls, QStringList({reg(0x41, 0x3, true), unreg(0x41, 0x3, true), reg(0x61, 0x3, true)}));
            QCOMPARE(system->held, (QSet<QPair<quint32, quint32>>{{0x61, 0x3}}));
            press(0x41, 0x3);
            press(0x61, 0x3);
        } else {
            QVERIFY(s->setShortcut(QKeySequence("Ctrl+Alt+1"), 0x61));
            QVERIFY(s->setShortcut(QKeySequence("Ctrl+Alt+A")));
            QCOMPARE(system->calls, QStringList({reg(0x61, 0x3, true), unreg(0x61, 0x3, true), reg(0x41, 0x3, true)}));
            QCOMPARE(system->held, (QSet<QPair<quint32, quint32>>{{0x41, 0x3}}));
            press(0x61, 0x3);
            press(0x41, 0x3);
        }
        QCOMPARE(activated.count(), 1);
        // Giving up a combination through the other form is a proper release, so neither order may
        // log a failure to unregister.
        QVERIFY(log.all().isEmpty());
        delete s;
        QVERIFY(system->held.isEmpty());
    }

    void disabledKeepsRegistration()
    {
        QxtGlobalShortcut s(QKeySequence("Ctrl+Alt+Q"));
        QSignalSpy activated(&s, &QxtGlobalShortcut::activated);
        QVERIFY(s.isEnabled());

        s.setDisabled();
        QVERIFY(!s.isEnabled());
        press(0x51, 0x3);
        QCOMPARE(activated.count(), 0);
        // A disabled object still occupies its combination on the system; only the signal is held
        // back.
        QVERIFY(system->held.contains({0x51, 0x3}));

        s.setEnabled();
        press(0x51, 0x3);
        QCOMPARE(activated.count(), 1);

        // Each setter also accepts the opposite meaning: setEnabled(false) silences the next
        // press, setDisabled(false) lets the one after it through, so the count goes from 1 to 2.
        s.setEnabled(false);
        press(0x51, 0x3);
        s.setDisabled(false);
        press(0x51, 0x3);
        QCOMPARE(activated.count(), 2);
        // Enabling and disabling never talk to the system.
        QCOMPARE(system->calls, QStringList{reg(0x51, 0x3, true)});
    }

    // The objects share one event filter, and filterUsers counts them. The filter has to stay
    // until the last object is gone, whichever object brought it in.
    void filterSurvivesItsFirstObject()
    {
        auto *first = new QxtGlobalShortcut(QKeySequence("Ctrl+Alt+1"));
        auto *second = new QxtGlobalShortcut(QKeySequence("Ctrl+Alt+2"));
        // This object has no combination yet but counts as a user from its construction, which
        // makes the 3 below.
        auto *third = new QxtGlobalShortcut;
        QSignalSpy secondActivated(second, &QxtGlobalShortcut::activated);
        QSignalSpy thirdActivated(third, &QxtGlobalShortcut::activated);
        QCOMPARE(QxtGlobalShortcutPrivate::filterUsers, 3);

        delete first;
        QCOMPARE(QxtGlobalShortcutPrivate::filterUsers, 2);
        press(0x32, 0x3);
        QCOMPARE(secondActivated.count(), 1);

        // An object registered only after the first went is served as well.
        QVERIFY(third->setShortcut(QKeySequence("Ctrl+Alt+3")));
        delete second;
        press(0x33, 0x3);
        QCOMPARE(thirdActivated.count(), 1);
        delete third;

        // With no object left the filter is gone; a new object brings it back.
        QxtGlobalShortcut again(QKeySequence("Ctrl+Alt+4"));
        QSignalSpy againActivated(&again, &QxtGlobalShortcut::activated);
        press(0x34, 0x3);
        QCOMPARE(againActivated.count(), 1);
    }

    void deletedObjectIsNotDispatched()
    {
        auto *s = new QxtGlobalShortcut(QKeySequence("Ctrl+Alt+Q"));
        // Keeps the filter installed once s is gone. Without a second object the user count would
        // fall to 0, the press would not be looked up at all, and the test would prove nothing
        // about stale table entries.
        QxtGlobalShortcut other;
        delete s;
        QVERIFY(!QxtGlobalShortcutPrivate::shortcutTable.contains({0x51, 0x3}));
        press(0x51, 0x3); // must not reach freed memory
        QVERIFY(system->held.isEmpty());
    }

    // Holds only when the test program runs on a Qt platform other than X11; on an X11 display the
    // real backend could grant these requests.
    void platformWithoutX11Refuses()
    {
        // The real backend, on a display that is not X11.
        system.reset();
        LogCapture log;
        QxtGlobalShortcut s;
        QCOMPARE(s.setShortcut(QKeySequence("Ctrl+Alt+Q")), false);
        QCOMPARE(s.setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65), false);
        // The missing display is reported once for both attempts, while each refused attempt has
        // its own message below.
        QCOMPARE(log.count("global hotkeys are unavailable: no X11 display"), 1);
        QVERIFY(log.contains("QxtGlobalShortcut failed to register: \"Ctrl+Alt+Q\""));
        QVERIFY(log.contains("QxtGlobalShortcut failed to register 1"));
        // A press the platform does not know is ignored.
        QCOMPARE(press(0x51, 0x3), false);
        system.reset(new RecordingHotkeys);
    }
};

// Creates the application object before any test runs. Presses travel through the filters of its
// event dispatcher, so there would be nothing to deliver them without it.
QTEST_MAIN(TestGlobalShortcut)
#include "tst_globalshortcut.moc"
