#include "hotkeys/EarlyHotkeys.h"

#include "hotkeys/KeyCodes.h"
#include "keys/Launcher.h"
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
            Key key;
            if (binding.shortcuts.contains(QLatin1String("Alt")))
                key.nativeFlags |= HotkeyFlag::Alt;
            if (binding.shortcuts.contains(QLatin1String("Ctrl")))
                key.nativeFlags |= HotkeyFlag::Control;
            // The main row's digits need a modifier; the keypad's take their
            // bare digit as well.
            if (!keypad && key.nativeFlags == 0)
                continue;
            key.nativeKey = keypad ? VirtualKey::keypadKey(number) : VirtualKey::Digit0 + quint32(number);
            key.target = binding.target;
            key.plan = planLaunch(binding.target, interpreters, binding.options);
            key.startsAlone = Launcher::startsWithoutWindow(key.plan);
            keys << key;
        }
    }
    return keys;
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
