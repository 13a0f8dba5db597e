#include "keys/PushButton.h"

#include "system/Log.h"
#include "hotkeys/HotkeyAnswers.h"
#include "hotkeys/KeyCombination.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "hotkeys/NativeHotkeys.h"
#include "keys/KeyIconView.h"
#include "keys/KeyMenu.h"
#include "keys/KeyToolTip.h"
#include "keys/KeyNameLabel.h"
#include "keys/Launcher.h"
#include "keys/TargetIcons.h"
#include "keys/TargetText.h"
#include "system/UserNotice.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

#include <optional>

namespace {
bool hasNonBlank(const QString &text)
{
    static const QRegularExpression nonBlank(QStringLiteral("\\S+"));
    return nonBlank.match(text).hasMatch();
}

// Drops from Linux file managers often carry only a URL list; its text is what
// the Windows shell gives as plain text: one URL a line.
QString droppedText(const QMimeData *data)
{
    if (!data)
        return QString();
    QString text = data->text();
    if (text.isEmpty() && data->hasUrls()) {
        QStringList lines;
        const QList<QUrl> urls = data->urls();
        for (const QUrl &url : urls)
            lines << url.toString();
        text = lines.join(QLatin1Char('\n'));
    }
    return text;
}

constexpr int kDragStartDistance = 20;
} // namespace

PushButton::PushButton(bool isKeypad, int number, QWidget *parent)
    : PushButton(isKeypad, number, ConfigStore::configuration().keyBinding(isKeypad, number), parent)
{
}

PushButton::PushButton(bool isKeypad, int number, const ConfigStore::KeyBinding &binding, QWidget *parent)
    : QPushButton(parent)
{
    globalShortcut = new QxtGlobalShortcut(this);
    aliasLabel = new KeyNameLabel;
    aliasLabel->setObjectName(QStringLiteral("keyName"));
    this->number = number;
    this->isKeypad = isKeypad;
    modifiers = 0;
    pressPos = QPoint(0, 0);
    activeDrag = nullptr;
    setAcceptDrops(true);
    loadBinding(binding);
    buildKeyLayout();
    bindGlobalShortcut();
    updateShortcutScript();
    new KeyMenu(this);
    connect(this, &QPushButton::clicked, this, [this] { activate(Activation::Click); });
    // Asked again when the system's earlier answer no longer holds.
    connect(HotkeyAnswers::instance(), &HotkeyAnswers::changed, this, &PushButton::updateShortcutScript);
}

// Made on the first rename: most keys are never renamed, and eighteen line
// edits would cost every start-up their building and styling.
void PushButton::createRenameEditor()
{
    if (renameEdit)
        return;
    renameEdit = new QLineEdit;
    renameEdit->hide();
    auto *layout = new QHBoxLayout(aliasLabel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(renameEdit);
    connect(renameEdit, &QLineEdit::editingFinished, this, &PushButton::finishRename);
    // Escape is the editor's own: it cancels the rename.
    renameEdit->installEventFilter(this);
    // The editor leaves Return to its parents once it has ended the rename:
    // that press must not reach the key as a launch.
    connect(renameEdit, &QLineEdit::returnPressed, this, [this] {
        renameEndedByReturn = true;
        QTimer::singleShot(0, this, [this] { renameEndedByReturn = false; });
    });
}

void PushButton::loadBinding(const ConfigStore::KeyBinding &binding)
{
    aliasLabel->setWordWrap(true);
    modifiers |= storedModifiers(binding.shortcuts);

    const QString &target = binding.target;
    if (target.isEmpty())
        return;
    if (isValidTarget(target)) {
        fullFilePath = target;
        alias = binding.alias;
        launchOptions = binding.options;
        aliasLabel->setText(labelText());
        return;
    }
    // A drive, share or stick that is not mounted yet: the key starts unbound
    // for this run, and the stored binding comes back once the target exists.
    LOG_INFO("target not found, key left unbound for this run: %s", qUtf8Printable(target));
    unavailableTarget = target;
    unavailableAlias = binding.alias;
    unavailableOptions = binding.options;
}

void PushButton::buildKeyLayout()
{
    numberLabel = new QLabel(QString::number(number), this);
    numberLabel->setObjectName(QStringLiteral("keyNumber"));
    altCheck = new QCheckBox(QStringLiteral("Alt"));
    ctrlCheck = new QCheckBox(QStringLiteral("Ctrl"));
    // The keyboard moves between keys; the boxes are clicked.
    altCheck->setFocusPolicy(Qt::NoFocus);
    ctrlCheck->setFocusPolicy(Qt::NoFocus);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(numberLabel);
    row->addWidget(altCheck);
    row->addWidget(ctrlCheck);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The name, with the target's icon before it once icons are shown. A
    // bound key keeps the icon's room from the start, so the name does not
    // move when the icon arrives.
    // A child of the key from the start: shown while it had no parent, it
    // would be a window of its own on the screen until the layout takes it.
    iconBox = new KeyIconView(this);
    if (fullFilePath.isEmpty())
        iconBox->hide();
    auto *name = new QHBoxLayout;
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(3);
    name->addWidget(iconBox, 0, Qt::AlignVCenter);
    name->addWidget(aliasLabel, 1);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addLayout(row);
    column->addLayout(name);
    setLayout(column);

    altCheck->setChecked(modifiers & AltModifier);
    ctrlCheck->setChecked(modifiers & CtrlModifier);
    connect(altCheck, &QCheckBox::clicked, this,
            [this](bool checked) { modifierClicked(AltModifier, checked); });
    connect(ctrlCheck, &QCheckBox::clicked, this,
            [this](bool checked) { modifierClicked(CtrlModifier, checked); });
}

QString PushButton::labelText() const
{
    return hasNonBlank(alias) ? withoutBidiControls(alias) : targetDisplayName(fullFilePath);
}

void PushButton::setTarget(const QString &target, const KeyOptions &options)
{
    if (!isValidTarget(target)) {
        clearBinding();
        return;
    }
    bool eraseAlias = false;
    KeyOptions newOptions = options;
    if (!unavailableTarget.isEmpty()) {
        // The missing target is back: its own alias and options with it.
        // Anything else must not bring that alias back at the next start.
        if (target == unavailableTarget) {
            alias = unavailableAlias;
            if (options.isEmpty())
                newOptions = unavailableOptions;
        } else {
            eraseAlias = !unavailableAlias.isEmpty();
        }
        unavailableTarget.clear();
        unavailableAlias.clear();
        unavailableOptions = KeyOptions();
    }
    fullFilePath = target;
    aliasLabel->setText(labelText());
    refreshIcon();
    updateShortcutScript();
    ConfigStore &store = ConfigStore::configuration();
    store.setKeyTarget(isKeypad, number, target);
    if (eraseAlias)
        store.setKeyAlias(isKeypad, number, QString());
    setOptions(newOptions);
}

void PushButton::setOptions(const KeyOptions &options)
{
    launchOptions = options;
    ConfigStore::configuration().setKeyOptions(isKeypad, number, options);
}

ConfigStore::KeyBinding PushButton::binding() const
{
    ConfigStore::KeyBinding binding;
    binding.target = fullFilePath;
    binding.alias = alias;
    binding.shortcuts = modifierNames(modifiers).join(QLatin1Char('|'));
    binding.options = launchOptions;
    return binding;
}

void PushButton::clearBinding()
{
    ConfigStore::configuration().clearKey(isKeypad, number);
    unavailableTarget.clear();
    unavailableAlias.clear();
    unavailableOptions = KeyOptions();
    fullFilePath.clear();
    alias.clear();
    launchOptions = KeyOptions();
    aliasLabel->setText(QString());
    refreshIcon();
}

void PushButton::paste()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    const QString target = normalizeTarget(text);
    const bool valid = isValidTarget(target);
    // The clipboard may hold a password: only its length is logged.
    LOG_INFO("clipboard text of %d characters, valid target: %d", int(text.size()), valid ? 1 : 0);
    if (valid) {
        setTarget(target);
        return;
    }
    // Said, not ignored: the user meant to bind something.
    UserNotice::post(tr("无法粘贴"), tr("剪贴板里不是文件、文件夹的路径或网址，按键没有改变。"));
}

void PushButton::releaseDrag()
{
    if (activeDrag) {
        activeDrag->deleteLater();
        activeDrag = nullptr;
    }
}

void PushButton::mousePressEvent(QMouseEvent *event)
{
    pressPos = QPoint(0, 0);
    if (event->button() == Qt::LeftButton && !fullFilePath.isEmpty())
        pressPos = event->pos();
    QPushButton::mousePressEvent(event);
}

void PushButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!fullFilePath.isEmpty() && !pressPos.isNull() && !activeDrag) {
        const QPoint delta = event->pos() - pressPos;
        const int distance = int(qSqrt(qreal(delta.x()) * delta.x() + qreal(delta.y()) * delta.y()));
        if (distance > kDragStartDistance) {
            activeDrag = new QDrag(this);
            activeDrag->setMimeData(new QMimeData);
            // The key itself goes with the pointer, held where it was taken.
            activeDrag->setPixmap(grab());
            activeDrag->setHotSpot(pressPos);
            activeDrag->exec(Qt::MoveAction);
        }
    }
    QPushButton::mouseMoveEvent(event);
}

void PushButton::mouseReleaseEvent(QMouseEvent *event)
{
    pressPos = QPoint(0, 0);
    releaseDrag();
    QPushButton::mouseReleaseEvent(event);
}

void PushButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_V)
        paste();
    // While the name is edited, the keys the editor does not take for
    // itself (Escape, Up, Down) come up here: the key leaves them alone, and
    // Escape does not go on to hide the window.
    const bool renaming = renameEdit && renameEdit->isVisible();
    if (!renaming && keyboardCommand(event)) {
        event->accept();
        return;
    }
    if (renaming && event->key() == Qt::Key_Escape)
        return;
    QPushButton::keyPressEvent(event);
}

bool PushButton::keyboardCommand(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            return false;
        if (renameEndedByReturn)
            renameEndedByReturn = false;
        else
            click();
        return true;
    case Qt::Key_F10:
        if (modifiers != Qt::ShiftModifier)
            return false;
        Q_FALLTHROUGH();
    case Qt::Key_Menu: {
        // As a right click would, but the menu stands at the key, not at a
        // pointer that may be anywhere.
        const QPoint at = rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, mapToGlobal(at), event->modifiers());
        QCoreApplication::sendEvent(this, &menuEvent);
        return true;
    }
    case Qt::Key_F2:
        if (modifiers != Qt::NoModifier)
            return false;
        renameSolt();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (modifiers != Qt::NoModifier)
            return false;
        focusNeighbour(Qt::Key(event->key()));
        return true;
    default:
        return false;
    }
}

// The nearest key in that direction, in this row or column of the window
// (across both grids: down from the main grid's last row is the keypad's
// first). At the edge the focus stays.
void PushButton::focusNeighbour(Qt::Key direction)
{
    const bool across = direction == Qt::Key_Left || direction == Qt::Key_Right;
    const bool forward = direction == Qt::Key_Right || direction == Qt::Key_Down;
    const QPoint here = mapToGlobal(rect().center());
    PushButton *nearest = nullptr;
    int nearestDistance = 0;
    const QList<PushButton *> keys = window()->findChildren<PushButton *>();
    for (PushButton *key : keys) {
        if (key == this || !key->isVisible() || !key->isEnabled() || !(key->focusPolicy() & Qt::TabFocus))
            continue;
        const QPoint offset = key->mapToGlobal(key->rect().center()) - here;
        const int distance = (across ? offset.x() : offset.y()) * (forward ? 1 : -1);
        const int aside = qAbs(across ? offset.y() : offset.x());
        if (distance <= 0 || 2 * aside >= (across ? height() : width()))
            continue;
        if (!nearest || distance < nearestDistance) {
            nearest = key;
            nearestDistance = distance;
        }
    }
    if (nearest)
        nearest->setFocus(Qt::TabFocusReason);
}

bool PushButton::menuFromKeyboard() const
{
    return lastMenuFromKeyboard;
}

void PushButton::dragEnterEvent(QDragEnterEvent *event)
{
    // Another key brings its target along.
    if (qobject_cast<PushButton *>(event->source())) {
        event->acceptProposedAction();
        return;
    }
    // A key holds one target: several files, and text that names no file,
    // folder or address (a word, a line from an editor), are refused before
    // they arrive, so the pointer shows it and the binding stays.
    const QMimeData *data = event->mimeData();
    if (!data || data->urls().size() > 1 || !isValidTarget(normalizeTarget(droppedText(data)))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PushButton::dropEvent(QDropEvent *event)
{
    auto *source = qobject_cast<PushButton *>(event->source());
    if (source == this) {
        // Taken up and put back: nothing changes, nothing is launched.
        pressPos = QPoint(0, 0);
        releaseDrag();
        return;
    }
    if (source) {
        source->pressPos = QPoint(0, 0);
        source->releaseDrag();
        // The options go with their targets.
        const QString mine = fullFilePath;
        const KeyOptions myOptions = launchOptions;
        const QString theirs = source->fullFilePath;
        const KeyOptions theirOptions = source->launchOptions;
        setTarget(theirs, theirOptions);
        source->setTarget(mine, myOptions);
        return;
    }
    const QString target = normalizeTarget(droppedText(event->mimeData()));
    // Refused when the drag entered; a file that went away since then
    // changes nothing either. Text from another program is logged only when
    // it names a target.
    if (!isValidTarget(target)) {
        LOG_INFO("dropped text names no target, key left unchanged");
        event->ignore();
        return;
    }
    LOG_INFO("%s", qUtf8Printable(target));
    setTarget(target);
}

void PushButton::renameSolt()
{
    aliasLabel->setText(QString());
    createRenameEditor();
    renaming = true;
    renameEdit->show();
    renameEdit->setFocus(Qt::OtherFocusReason);
    renameEdit->setText(labelText());
    renameEdit->selectAll();
}

void PushButton::finishRename()
{
    createRenameEditor();
    // Return and the focus leaving the editor both end it: the first counts.
    if (!renaming)
        return;
    const bool typing = closeRenameEditor();
    const QString text = renameEdit->text();
    if (hasNonBlank(text)) {
        aliasLabel->setText(withoutBidiControls(text));
        alias = text;
        // The user's name for the key, whatever it was bound to before.
        unavailableTarget.clear();
        unavailableAlias.clear();
        ConfigStore::configuration().setKeyAlias(isKeypad, number, text);
    } else {
        // An emptied name takes the alias away: the target's own name shows.
        if (!alias.isEmpty() || !unavailableAlias.isEmpty()) {
            alias.clear();
            unavailableAlias.clear();
            ConfigStore::configuration().setKeyAlias(isKeypad, number, QString());
        }
        showLabel();
    }
    if (typing)
        setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

void PushButton::cancelRename()
{
    if (!renaming)
        return;
    const bool typing = closeRenameEditor();
    showLabel();
    if (typing)
        setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

// Ends the edit on screen. True when the keyboard was in the editor: ended
// from the keyboard, the keyboard goes on from this key.
bool PushButton::closeRenameEditor()
{
    renaming = false;
    const bool typing = renameEdit->hasFocus();
    renameEdit->hide();
    renameEdit->setGeometry(QRect(QPoint(0, 0), aliasLabel->size()));
    return typing;
}

// The name as it stands: nothing for an unbound key without an alias.
void PushButton::showLabel()
{
    aliasLabel->setText(fullFilePath.isEmpty() && !hasNonBlank(alias) ? QString() : labelText());
}

bool PushButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == renameEdit && renameEdit
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Taken before any shortcut of the window can claim it.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            cancelRename();
        return true;
    }
    return QPushButton::eventFilter(watched, event);
}

// "Alt", then "Ctrl", for the modifiers that are set.
QStringList PushButton::modifierNames(unsigned int modifiers)
{
    QStringList names;
    if (modifiers & AltModifier)
        names << QStringLiteral("Alt");
    if (modifiers & CtrlModifier)
        names << QStringLiteral("Ctrl");
    return names;
}

unsigned int PushButton::storedModifiers(const QString &shortcuts)
{
    unsigned int bits = 0;
    if (shortcuts.contains(QLatin1String("Alt")))
        bits |= AltModifier;
    if (shortcuts.contains(QLatin1String("Ctrl")))
        bits |= CtrlModifier;
    return bits;
}

QString PushButton::hotkeyText(unsigned int modifiers, int number)
{
    const QStringList names = modifierNames(modifiers);
    if (names.isEmpty())
        return QString();
    return names.join(QLatin1Char('+')) + QLatin1Char('+') + QString::number(number);
}

void PushButton::modifierClicked(unsigned int value, bool checked)
{
    if (checked)
        modifiers |= value;
    else
        modifiers &= ~value;
    saveModifiers();
    updateShortcutScript();
}

void PushButton::saveModifiers()
{
    const QStringList names = modifierNames(modifiers);
    // An emptied set is stored too, so the next start does not bring the old
    // modifiers back.
    ConfigStore::configuration().setKeyShortcuts(isKeypad, number, names.join(QLatin1Char('|')));
}

void PushButton::releaseHotkey()
{
    modifiers = 0;
    altCheck->setChecked(false);
    ctrlCheck->setChecked(false);
    // The empty sequence registers nothing and gives back what the key held.
    globalShortcut->setShortcut(QKeySequence());
    setHotkeyAnswer(HotkeyState::None);
}

bool PushButton::applyBinding(const ConfigStore::KeyBinding &binding, bool keepHotkey)
{
    const unsigned int stored = storedModifiers(binding.shortcuts);
    QString target;
    QString name;
    QString missing;
    QString missingName;
    KeyOptions options;
    KeyOptions missingOptions;
    if (binding.target.isEmpty()) {
        name = binding.alias;
    } else if (isValidTarget(binding.target)) {
        target = binding.target;
        name = binding.alias;
        options = binding.options;
    } else {
        missing = binding.target;
        missingName = binding.alias;
        missingOptions = binding.options;
    }
    const bool sameModifiers = stored == modifiers;
    const bool asked = asksForHotkey();
    const bool keepAsking = target.isEmpty() && missing.isEmpty() && keepHotkey;
    if (sameModifiers && target == fullFilePath && name == alias && missing == unavailableTarget
        && missingName == unavailableAlias && options == launchOptions && missingOptions == unavailableOptions
        && (!target.isEmpty() || keepAsking == asked))
        return false;
    if (renaming)
        cancelRename();

    const bool hadHotkey = isValidTarget(fullFilePath);
    fullFilePath = target;
    alias = name;
    unavailableTarget = missing;
    unavailableAlias = missingName;
    launchOptions = options;
    unavailableOptions = missingOptions;
    modifiers = stored;
    altCheck->setChecked(modifiers & AltModifier);
    ctrlCheck->setChecked(modifiers & CtrlModifier);
    showLabel();
    refreshIcon();
    if (!target.isEmpty()) {
        if (!sameModifiers || !hadHotkey)
            updateShortcutScript();
    } else if (keepAsking) {
        if (!sameModifiers || !asked)
            registerHotkey();
    } else if (asked || hadHotkey || !sameModifiers) {
        // Without a target a press would paste the clipboard over the
        // binding the file holds.
        globalShortcut->setShortcut(QKeySequence());
        setHotkeyAnswer(HotkeyState::None);
    }
    return true;
}

void PushButton::bindGlobalShortcut()
{
    connect(
        globalShortcut, &QxtGlobalShortcut::activated, this, [this] { activate(Activation::Hotkey); },
        Qt::DirectConnection);
    // The other program has let go: the mark goes, without a new tick.
    connect(HotkeyAnswers::instance(), &HotkeyAnswers::registeredAfterRefusal, this,
            [this](QxtGlobalShortcut *shortcut) {
                if (shortcut == globalShortcut)
                    setHotkeyAnswer(HotkeyState::Registered);
            });
}

void PushButton::activate(Activation how)
{
    // A launch's lines are written once the program is on its way; what
    // asks the user (a paste, the notice of a missing target) comes after
    // them as before.
    std::optional<Log::Held> heldLog(std::in_place);
    if (how == Activation::Hotkey)
        LOG_INFO("%s", qUtf8Printable(fullFilePath));
    if (fullFilePath.isEmpty()) {
        heldLog.reset();
        if (how == Activation::Hotkey)
            paste();
        return;
    }
    // The file or folder may have gone since it was bound (deleted, a stick
    // pulled out); a web address is always there.
    if (!isValidTarget(fullFilePath)) {
        heldLog.reset();
        targetGone();
        return;
    }
    Launcher::instance()->launch(binding());
}

// The key becomes what start-up makes of a missing target: unbound for this
// run, the binding kept in the file, the tip naming what is missing. Its
// hotkey is given back too: on an unbound key a press would paste the
// clipboard over the stored binding.
void PushButton::targetGone()
{
    const QString target = fullFilePath;
    LOG_WARNING("target not found, key left unbound for this run: %s", qUtf8Printable(target));
    unavailableTarget = target;
    unavailableAlias = alias;
    unavailableOptions = launchOptions;
    fullFilePath.clear();
    alias.clear();
    launchOptions = KeyOptions();
    aliasLabel->setText(QString());
    refreshIcon();
    globalShortcut->setShortcut(QKeySequence());
    setHotkeyAnswer(HotkeyState::None);
    UserNotice::post(tr("文件不存在"),
                     tr("%1\n已不在原处，这个键暂时停用。文件回来后，把它重新拖放到键上即可。").arg(target));
}

void PushButton::updateShortcutScript()
{
    if (!isValidTarget(fullFilePath))
        return;
    registerHotkey();
}

void PushButton::registerHotkey()
{
    const QString text = hotkeyText(modifiers, number);
    const QKeySequence sequence(text, QKeySequence::NativeText);
    bool ok = false;
    if (!isKeypad) {
        ok = globalShortcut->setShortcut(sequence);
        LOG_INFO("main -- %s -- %d", qUtf8Printable(text), ok ? 1 : 0);
    } else {
        ok = globalShortcut->setShortcut(sequence, KeyCombination::ofWindowKey(true, number, sequence).first);
        LOG_INFO("keypad -- %s -- %d", qUtf8Printable(text), ok ? 1 : 0);
    }
    if (!isKeypad && modifiers == 0)
        // The empty sequence asks for nothing: nothing was refused either.
        setHotkeyAnswer(HotkeyState::None);
    else if (!ok)
        setHotkeyAnswer(NativeHotkeys::instance()->available() ? HotkeyState::Refused : HotkeyState::Unavailable);
    else
        setHotkeyAnswer(NativeHotkeys::instance()->confirmsRegistrations() ? HotkeyState::Registered
                                                                           : HotkeyState::Unconfirmed);
}

void PushButton::setHotkeyAnswer(HotkeyState state)
{
    // A hotkey nothing takes is marked as a taken one: neither works.
    const bool wasTaken = hotkeyAnswer == HotkeyState::Refused || hotkeyAnswer == HotkeyState::Unavailable;
    hotkeyAnswer = state;
    const bool taken = state == HotkeyState::Refused || state == HotkeyState::Unavailable;
    if (taken == wasTaken)
        return;
    // The style sheet draws the ticked boxes of a taken hotkey and the key's
    // number in the warning colour: the number is marked even where no box
    // is ticked (a keypad key's bare digit). A changed property takes a new
    // polish.
    for (QWidget *part : std::initializer_list<QWidget *>{altCheck, ctrlCheck, numberLabel}) {
        part->setProperty("hotkeyTaken", taken);
        part->style()->unpolish(part);
        part->style()->polish(part);
        part->update();
    }
}

QString PushButton::hotkeyWords() const
{
    return KeyToolTip::hotkeyInWords(isKeypad, number, modifiers);
}

QString PushButton::toolTipText() const
{
    KeyToolTip::Facts facts;
    facts.keypad = isKeypad;
    facts.number = number;
    facts.modifiers = modifiers;
    facts.target = fullFilePath;
    facts.missingTarget = unavailableTarget;
    facts.state = hotkeyAnswer;
    facts.options = launchOptions;
    NativeHotkeys *system = NativeHotkeys::instance();
    facts.numLockOff = isKeypad && system->keypadNeedsNumLock() && !system->numLockOn();
    if (hotkeyAnswer == HotkeyState::Unconfirmed)
        facts.reportedTrigger = NativeHotkeys::instance()->reportedTrigger(
            KeyCombination::ofWindowKey(isKeypad, number,
                                        QKeySequence(hotkeyText(modifiers, number), QKeySequence::NativeText))
                .first);
    return KeyToolTip::text(facts);
}

bool PushButton::event(QEvent *event)
{
    // Written when asked for: what the desktop reports about the hotkey
    // arrives later than the registration.
    if (event->type() == QEvent::ContextMenu)
        lastMenuFromKeyboard = static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() == QEvent::ToolTip) {
        // A tip made a child of the key would take the window's own style
        // sheet, which gives every widget in it the background picture: pale
        // text on a pale ground. Without a parent it is drawn as the
        // application's tips are; it goes when the pointer leaves the key.
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), toolTipText());
        return true;
    }
    return QPushButton::event(event);
}

bool PushButton::showIcons()
{
    iconsShown = true;
    refreshIcon();
    return !iconBox->icon().isNull();
}

void PushButton::refreshIcon()
{
    if (!iconBox)
        return;
    iconBox->setVisible(!fullFilePath.isEmpty());
    if (iconsShown)
        iconBox->setIcon(TargetIcons::instance()->iconFor(fullFilePath));
}

