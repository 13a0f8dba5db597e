/*
 * Gives a program one system-wide key combination per object, asked for by key sequence or by
 * native key, and signals its presses while enabled.
 */
#pragma once

#include <QKeySequence>
#include <QObject>

class QxtGlobalShortcutPrivate;

// One system-wide key combination. Native keys are Windows virtual-key codes on
// every platform (hotkeys/KeyCodes.h; the keypad's digits: VirtualKey::keypadKey).
class QxtGlobalShortcut : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(QKeySequence shortcut READ shortcut WRITE setShortcut)

public:
    explicit QxtGlobalShortcut(QObject *parent = nullptr);
    explicit QxtGlobalShortcut(const QKeySequence &shortcut, QObject *parent = nullptr);
    ~QxtGlobalShortcut() override;

    QKeySequence shortcut() const;
    // False means refused for now: a combination that another program holds is asked for again
    // later.
    bool setShortcut(const QKeySequence &shortcut);
    // Only the modifiers of `shortcut` count here; a `nativeKey` of 0 returns false.
    bool setShortcut(const QKeySequence &shortcut, unsigned int nativeKey);

    bool isEnabled() const;

public Q_SLOTS:
    void setEnabled(bool enabled = true);
    void setDisabled(bool disabled = true);

Q_SIGNALS:
    void activated();

private:
    friend class QxtGlobalShortcutPrivate;
    QxtGlobalShortcutPrivate *d;
};

const char *qxtVersion();
