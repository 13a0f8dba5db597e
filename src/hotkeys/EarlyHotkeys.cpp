#include "hotkeys/EarlyHotkeys.h"

#include "hotkeys/KeyCombination.h"
#include "keys/Launcher.h"
#include "keys/PushButton.h"
#include "keys/TargetText.h"
#include "store/ConfigStore.h"
#include "store/QtXMLHelper.h"

QVector<EarlyHotkeys::Key> EarlyHotkeys::keysOf(ConfigStore &store)
{
    QVector<Key> keys;
    // The keys read their bindings again as they are built, and log it then.
    const QtXMLHelper::Quiet quiet;
    const Interpreters interpreters = store.interpreters();
    for (bool keypad : {false, true}) {
        for (int number = 1; number <= 9; ++number) {
            const ConfigStore::KeyBinding binding = store.keyBinding(keypad, number);
            // An unbound key's hotkey pastes the clipboard, and a missing
            // target leaves the key unbound: both are the window's.
            if (!isValidTarget(binding.target))
                continue;
            // The combination as the key will register it.
            const QString text = PushButton::hotkeyText(PushButton::storedModifiers(binding.shortcuts), number);
            // The main row's digits need a modifier; the keypad's take their
            // bare digit as well.
            if (!keypad && text.isEmpty())
                continue;
            const QPair<quint32, quint32> combination
                = KeyCombination::ofWindowKey(keypad, number, QKeySequence(text, QKeySequence::NativeText));
            Key key;
            key.nativeKey = combination.first;
            key.nativeFlags = combination.second;
            key.target = binding.target;
            key.options = binding.options;
            key.interpreters = interpreters;
            keys << key;
        }
    }
    return keys;
}

void EarlyHotkeys::Key::makePlan()
{
    if (planned)
        return;
    plan = planLaunch(target, interpreters, options);
    startsAlone = Launcher::startsWithoutWindow(plan);
    planned = true;
}

void EarlyHotkeys::start(const QVector<Key> &)
{
}

void EarlyHotkeys::handOver(quint32, quint32)
{
}

void EarlyHotkeys::finish()
{
}
