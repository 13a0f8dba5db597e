#include "store/ConfigDocument.h"
#include "WindowParts.h"
#include "LogCapture.h"
#include "keys/KeyIconView.h"
#include "keys/KeyNameLabel.h"
#include "keys/PushButton.h"
#include "keys/TargetIcons.h"
#include "store/QtXMLHelper.h"
#include "system/UserNotice.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"
#include "WaitFor.h"
#include "app/Widget.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>
#include <memory>

// A desktop portal's answer: registrations are taken without saying whether
// they work, and the desktop names the trigger it chose.
class PortalLikeHotkeys : public RecordingHotkeys
{
public:
    bool confirmsRegistrations() const override { return false; }
    QString reportedTrigger(quint32 nativeKey) const override
    {
        // 0x35 is the code of main key 5 in these tests. Any other key gets an empty answer, which
        // stands for a trigger the desktop has not told.
        return nativeKey == 0x35 ? QStringLiteral("Super+F5") : QString();
    }
};

// What a key shows of what it holds, in the real window on a private X
// display: the target's icon, the whole name or its shortened lines, the tip
// on hovering, and the mark of a hotkey another program holds. The system's
// hotkeys and the desktop are recording stand-ins.
class TestKeyDisplay : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> hotkeys;
    std::unique_ptr<RecordingShell> shell;

    // Creates the file in the test's folder, replacing one of the same name, and returns its full
    // path. The content is on disk when the path is returned, because f closes as it goes out of
    // scope.
    QString file(const QString &name, const QByteArray &content = "x")
    {
        const QString p = dir->path() + QLatin1Char('/') + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return p;
    }
    // Changes the file only. A window that is already built is not told, so call this before
    // constructing the Widget.
    static void setAttr(bool keypad, int n, const QString &name, const QString &value)
    {
        QtXMLHelper(configFilePath(), keyElementPath(keypad, n)).setNodeAttribute(name, value);
    }
    // The main keys and the keypad use the same numbers, so both properties have to match. Returns
    // nullptr when no key does.
    static PushButton *keyOf(Widget &w, bool keypad, int number)
    {
        for (PushButton *key : w.findChildren<PushButton *>())
            if (key->keypad() == keypad && key->keyNumber() == number)
                return key;
        return nullptr;
    }
    static void press(quint32 key, quint32 flags) { RecordingHotkeys::press(key, flags); }
    // The real pointer, moved by another X client.
    static void pointerTo(const QPoint &global)
    {
        // Blocks until xdotool has ended, so two moves in a row keep their order.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    }
    // Pixels of a widget as drawn, near a colour.
    static int pixelsNear(QWidget *widget, const QColor &colour, int tolerance)
    {
        // Grabbing renders the widget itself, so windows lying over it do not matter. The
        // tolerance holds for each channel on its own: for red 0xB7 (183) and a tolerance of 24,
        // values from 159 to 207 count.
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qAbs(qRed(c) - colour.red()) <= tolerance && qAbs(qGreen(c) - colour.green()) <= tolerance
                    && qAbs(qBlue(c) - colour.blue()) <= tolerance)
                    ++n;
            }
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Quitting through the window must not end the test process, so the exit hook does
        // nothing.
        Widget::exitFunction() = [](int) {};
        // The colour checks below expect the colours of this theme, so it is applied before any
        // window exists.
        QFile sheet(QStringLiteral(":/dark.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // Configuration and cache both point into the test's folder, which keeps the files of the
        // person running the tests out of it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg-config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->path() + "/xdg-cache"));
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        // Comes after the override, or the defaults would be written to the usual place. It also
        // gives setAttr() a file to change.
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
    }
    void cleanup()
    {
        // The tip belongs to the application, not to a window, and could otherwise still be
        // showing when the next test looks for one.
        QToolTip::hideText();
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    // Icons come after the window's first picture, one for every bound key
    // and none for an unbound one.
    void iconsArriveAfterTheFirstPaint()
    {
        setAttr(false, 1, "fullFilePath", file(QStringLiteral("notes.txt")));
        // With main key 1 this makes two bound keys, the 2 expected in the log line further down.
        setAttr(true, 7, "fullFilePath", QStringLiteral("https://example.org/"));
        LogCapture log;
        Widget w;
        PushButton *bound = keyOf(w, false, 1);
        PushButton *web = keyOf(w, true, 7);
        PushButton *unbound = keyOf(w, false, 2);
        QVERIFY(bound && web && unbound);
        // Nothing looked up while the window is built.
        QVERIFY(WindowParts::iconView(bound)->icon().isNull());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The icons are filled in by the event loop after the window is exposed, so this check has
        // to wait.
        QTRY_VERIFY(!WindowParts::iconView(bound)->icon().isNull());
        QTRY_VERIFY(!WindowParts::iconView(web)->icon().isNull());
        QVERIFY(WindowParts::iconView(bound)->isVisible());
        QVERIFY(!WindowParts::iconView(unbound)->isVisible());
        QVERIFY(WindowParts::iconView(unbound)->icon().isNull());
        // The start-up benchmark waits for this line.
        QTRY_VERIFY(log.messages().contains(QStringLiteral("key icons shown: 2")));

        // A key bound later gets its icon at once; a cleared one loses it.
        unbound->setTarget(file(QStringLiteral("later.txt")));
        // Checked without waiting: the icon must be there when setTarget() returns, unlike the
        // ones at start-up.
        QVERIFY(!WindowParts::iconView(unbound)->icon().isNull());
        QVERIFY(WindowParts::iconView(unbound)->isVisible());
        bound->clearBinding();
        QVERIFY(!WindowParts::iconView(bound)->isVisible());
    }

    // The platform's icon for each kind of target; never a blank one.
    void iconForTarget_data()
    {
        // A name ending in a slash asks for a folder. In content, @DIR@ stands for the test's
        // folder, which does not exist yet when the rows are built. The last column is the exact
        // theme name the icon must carry.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("themeIcon");
        QTest::newRow("text") << "notes.txt" << QByteArray("hello") << false << false << "text-x-generic";
        // The file is empty, so only its name can tell that it is a picture.
        QTest::newRow("image") << "photo.png" << QByteArray() << false << false << "image-x-generic";
        QTest::newRow("folder") << "Projects/" << QByteArray() << false << false << "inode-directory";
        QTest::newRow("script") << "run.sh" << QByteArray("#!/bin/sh\n") << true << false << "application-x-executable";
        // The literal is split because E is a hexadecimal digit and would be read as part of the
        // \x7f escape. The length 7 counts that byte, the three letters and the three numbers.
        QTest::newRow("program") << "tool" << QByteArray("\x7f" "ELF\2\1\1", 7) << true << false
                                 << "application-x-executable";
        // A FAT stick marks every file executable: still a document.
        QTest::newRow("executable document") << "report.txt" << QByteArray("text") << true << false << "text-x-generic";
        // The content is a script and the file is executable, yet the name decides: what the user
        // sees is a picture.
        QTest::newRow("script named as a picture") << "holiday.jpg" << QByteArray("#!/bin/sh\n") << true << false
                                                   << "image-x-generic";
        QTest::newRow("desktop entry, theme icon")
            << "term.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=T\nExec=xterm\nIcon=utilities-terminal\n")
            << false << false << "utilities-terminal";
        QTest::newRow("desktop entry, unknown icon")
            << "odd.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=O\nExec=x\nIcon=no-such-icon-anywhere\n")
            << false << false << "application-x-executable";
        QTest::newRow("desktop entry, unreadable icon file")
            << "broken.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=B\nExec=x\nIcon=@DIR@/broken.png\n")
            << false << false << "application-x-executable";
        // Made and then deleted before the lookup, so the icon has to come from the name alone.
        QTest::newRow("gone by now") << "gone.pdf" << QByteArray("%PDF-1.4") << false << true << "x-office-document";
    }
    void iconForTarget()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, removed);
        QFETCH(QString, themeIcon);
        // Has the signature of a PNG but no picture after it, so it exists and still cannot be
        // drawn. The "unreadable icon file" row points to it.
        file(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\nnot really"));
        QString path;
        // "Projects/" becomes the folder "Projects"; the slash only marks the kind of row.
        if (name.endsWith(QLatin1Char('/'))) {
            path = dir->path() + QLatin1Char('/') + name.chopped(1);
            QVERIFY(QDir().mkpath(path));
        } else {
            path = file(name, content.replace("@DIR@", QFile::encodeName(dir->path())));
            // Adds the one bit and keeps the permissions the file already has.
            if (executable)
                QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
            if (removed)
                QVERIFY(QFile::remove(path));
        }
        // Copies of an icon share its cache key, while one built anew gets another. The comparison
        // at the end thus shows whether the second lookup returned the kept icon.
        const QIcon icon = TargetIcons::instance()->iconFor(path);
        QVERIFY(TargetIcons::drawable(icon, KeyIconView::side));
        QCOMPARE(icon.name(), themeIcon);
        // Looked up once, then kept.
        QCOMPARE(TargetIcons::instance()->iconFor(path).cacheKey(), icon.cacheKey());
    }

    void webAddressesShowTheGlobe()
    {
        const QIcon icon = TargetIcons::instance()->iconFor(QStringLiteral("https://example.org/page"));
        // Images are equal only if size, format and pixels agree, so both sides are converted to
        // the same format first.
        const QImage shown = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage globe = QImage(QStringLiteral(":/image/web.png")).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, globe);
        // An unbound key has an empty target and gets no icon, not even a general one.
        QVERIFY(TargetIcons::instance()->iconFor(QString()).isNull());
    }

    // As many whole lines as fit, the last one ending in "…" when the name
    // goes on; never a line wider than the room.
    void longNamesAreShortened_data()
    {
        // lines is the exact number of lines expected, and shortened tells whether the last one
        // must end in "…".
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short") << "Notes" << 1 << false;
        QTest::newRow("two lines") << "Quarterly report draft" << 2 << false;
        QTest::newRow("long") << "The quarterly report of the northern sales region with every appendix and annex" << 3 << true;
        // Without blanks there is no word to break at, so the name has to be split inside the word
        // and still keep to the width.
        QTest::newRow("one long word") << "Averyveryverylongfilenamewithoutanyblanksinitatall_andmoreandmoreandmore" << 3 << true;
        // Six characters repeated eight times give 48 without a blank; such text must wrap between
        // characters.
        QTest::newRow("cjk") << QString(QStringLiteral("年度销售报告")).repeated(8) << 3 << true;
    }
    void longNamesAreShortened()
    {
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(bool, shortened);
        const QFont font = QApplication::font("QLabel");
        const QFontMetrics metrics(font);
        // Measured from the font in use, so the rows hold for any font size. "Quarterly report
        // draft" does not fit in this width and breaks before "draft", which gives its two lines.
        const int width = metrics.horizontalAdvance(QStringLiteral("Quarterly report "));
        // Exactly three lines: the leading lies between lines, so the last one needs none. With a
        // spacing of 20 and a leading of 2 this is 58, not 60.
        const int height = 3 * metrics.lineSpacing() - metrics.leading();
        const QStringList shown = KeyNameLabel::fitLines(name, font, width, height);
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(QStringLiteral("…")), shortened);
        for (const QString &line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        // A name that fits must come back whole. The blank at a line break is dropped, so joining
        // with blanks restores it.
        if (!shortened)
            QCOMPARE(shown.join(QLatin1Char(' ')), name);
    }

    // In the window itself: the name keeps to its key.
    void keyShortensItsOwnName()
    {
        const QString name = QStringLiteral("The quarterly report of the northern sales region, with every appendix");
        setAttr(false, 5, "fullFilePath", file(QStringLiteral("report.txt")));
        // The alias is shown in place of the file's name, so the file itself can have a short one.
        setAttr(false, 5, "alias", name);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *label = qobject_cast<KeyNameLabel *>(WindowParts::nameLabel(keyOf(w, false, 5)));
        QVERIFY(label);
        // The label keeps the full name as its text; only the lines it draws are shortened.
        QCOMPARE(label->text(), name);
        const QStringList shown = label->visibleLines();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().endsWith(QStringLiteral("…")), qPrintable(shown.join('|')));
        const QFontMetrics metrics(label->font());
        // The same sum as in longNamesAreShortened(), here against the room the label really has
        // on its key.
        QVERIFY(shown.size() * metrics.lineSpacing() - metrics.leading() <= label->contentsRect().height());
        for (const QString &line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        // And it is drawn, in the label's own text colour.
        const QImage drawn = label->grab().toImage();
        const QRgb ink = label->palette().color(label->foregroundRole()).rgb();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb c = drawn.pixel(x, y);
                // Each comparison adds 0 or 1. The three channel differences are summed, so a
                // pixel 16 off in every channel, 48 in all, still counts; this lets in the
                // softened edges of letters.
                inked += qAbs(qRed(c) - qRed(ink)) + qAbs(qGreen(c) - qGreen(ink)) + qAbs(qBlue(c) - qBlue(ink)) <= 48;
            }
        QVERIFY2(inked >= 40, qPrintable(QString::number(inked)));
    }

    // The real pointer over a key of a window that is not the active one.
    void hoveringShowsTheTip_data()
    {
        // shortcuts is written as in the configuration file, with "Alt|Ctrl" for both boxes and an
        // empty text for none. Every part in says must occur in the tip.
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("shortcuts");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("says");
        // What the tip must not promise.
        QTest::addColumn<QStringList>("neverSays");
        const QStringList nothing;
        QTest::newRow("main, Ctrl+Alt") << false << 5 << "Alt|Ctrl" << true << false
                                        << QStringList{"@TARGET@", "Ctrl+Alt+5", "在任何程序中按下即可打开"} << nothing;
        QTest::newRow("keypad, Alt") << true << 3 << "Alt" << true << false
                                     << QStringList{"@TARGET@", "Alt+小键盘 3"} << nothing;
        // On the keypad the bare digit is a hotkey by itself. The next row has no box ticked on a
        // main key, and that means no hotkey at all.
        QTest::newRow("keypad, bare digit") << true << 5 << "" << true << false
                                            << QStringList{"@TARGET@", "小键盘 5", "在任何程序中按小键盘 5 都会打开它"}
                                            << nothing;
        QTest::newRow("main, no hotkey") << false << 2 << "" << true << false
                                         << QStringList{"@TARGET@", "热键：无"} << nothing;
        QTest::newRow("taken") << false << 5 << "Alt|Ctrl" << true << true
                               << QStringList{"@TARGET@", "Ctrl+Alt+5", "热键已被其他程序占用"} << nothing;
        QTest::newRow("unbound") << false << 8 << "" << false << false << QStringList{"未绑定", "拖放", "粘贴"}
                                 << nothing;
        // Ticked boxes on an unbound key hold no hotkey: a press would do nothing.
        QTest::newRow("unbound, Ctrl+Alt ticked") << false << 7 << "Alt|Ctrl" << false << false
                                                  << QStringList{"未绑定"} << QStringList{"Ctrl+Alt+7"};
    }
    void hoveringShowsTheTip()
    {
        QFETCH(bool, keypad);
        QFETCH(int, number);
        QFETCH(QString, shortcuts);
        QFETCH(bool, bound);
        QFETCH(bool, refused);
        QFETCH(QStringList, says);
        QFETCH(QStringList, neverSays);
        // The tip is rich text. If the name were not escaped, "<b>" would be taken as a tag and be
        // missing from the plain text compared below.
        const QString target = file(QStringLiteral("a <b> & c.txt"));
        if (bound)
            setAttr(keypad, number, "fullFilePath", target);
        setAttr(keypad, number, "shortcuts", shortcuts);
        // Refuses only the registrations made while the Widget is constructed; it is switched off
        // again right after.
        hotkeys->refuseAll = refused;
        Widget w;
        hotkeys->refuseAll = false;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Another window is the active one, as while the user works elsewhere.
        QWidget other;
        // Placed to the right of the window so that it does not cover the key to be hovered.
        other.setGeometry(w.geometry().right() + 10, 0, 100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!w.isActiveWindow());

        PushButton *key = keyOf(w, keypad, number);
        QVERIFY(key);
        // The pointer may still rest on the same spot from the row before. Going to the corner
        // first makes the second move enter the key.
        pointerTo(QPoint(0, 0));
        pointerTo(key->mapToGlobal(key->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
        // Turned into plain text, so that the parts are compared with what the user reads and not
        // with the markup.
        const QString tip = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
        // A copy of each part, because the placeholder is replaced in it.
        for (QString part : says) {
            part.replace(QStringLiteral("@TARGET@"), target);
            QVERIFY2(tip.contains(part), qPrintable(tip + QStringLiteral(" lacks ") + part));
        }
        for (const QString &part : neverSays)
            QVERIFY2(!tip.contains(part), qPrintable(tip + QStringLiteral(" says ") + part));
        // Drawn as the theme draws tips: light text on the slate ground.
        QWidget *label = nullptr;
        // QToolTip does not give out the widget it shows, so it is found among the top-level
        // windows by the name of its class.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                label = top;
        QVERIFY(label);
        const QImage drawn = label->grab().toImage();
        // The ground has to fill more than half of the tip; letters and border take the rest.
        QVERIFY2(pixelsNear(label, QColor(0x5E, 0x6B, 0x7A), 16) > drawn.width() * drawn.height() / 2,
                 "the tip is not on the theme's ground");
    }

    // Through a desktop portal only what the desktop reports is told: its
    // trigger, and never a refusal or a promise.
    void portalHotkeysClaimNoMoreThanKnown()
    {
        hotkeys.reset();
        PortalLikeHotkeys portal;
        const QString doc = file(QStringLiteral("doc.txt"));
        setAttr(false, 5, "fullFilePath", doc);
        setAttr(false, 5, "shortcuts", "Alt|Ctrl");
        setAttr(false, 6, "fullFilePath", doc);
        setAttr(false, 6, "shortcuts", "Alt");
        // Listens before the window exists, so a notice posted during construction is counted as
        // well.
        QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(!WindowParts::iconView(keyOf(w, false, 5))->icon().isNull());
        const QString reported = keyOf(w, false, 5)->toolTipText();
        QVERIFY2(reported.contains(QStringLiteral("Super+F5")), qPrintable(reported));
        const QString pending = keyOf(w, false, 6)->toolTipText();
        for (const QString &tip : {reported, pending}) {
            QVERIFY2(!tip.contains(QStringLiteral("热键已被其他程序占用")), qPrintable(tip));
            QVERIFY2(!tip.contains(QStringLiteral("在任何程序中按下即可打开")), qPrintable(tip));
        }
        QCOMPARE(notices.size(), 0);
    }

    // A hotkey another program holds: the ticked boxes in the warning colour,
    // one tray message at start-up; once it is free and the box is ticked
    // again, the mark goes and the hotkey launches.
    void takenHotkeyIsMarked()
    {
        const QString doc = file(QStringLiteral("launch me.txt"));
        setAttr(false, 5, "fullFilePath", doc);
        setAttr(false, 5, "shortcuts", "Alt|Ctrl");
        setAttr(true, 4, "fullFilePath", doc);
        setAttr(true, 4, "shortcuts", "Ctrl");
        setAttr(false, 6, "fullFilePath", doc);
        setAttr(false, 6, "shortcuts", "Alt");
        // Held by another program before the window starts.
        hotkeys->held.insert({0x35, 3});
        // Each entry is a key code with its modifiers: 1 for Alt, 2 for Ctrl, 3 for both. This one
        // is keypad 4 with Ctrl, and the one above is main key 5 with Ctrl+Alt. They must equal
        // what the keys ask for, or nothing is refused. Main key 6 is left out and serves as the
        // counterexample.
        hotkeys->held.insert({0x64, 2});
        QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PushButton *key = keyOf(w, false, 5);
        PushButton *free = keyOf(w, false, 6);
        QVERIFY(key && free);
        const QColor warning(0xB7, 0x1C, 0x1C);
        QVERIFY(pixelsNear(WindowParts::altBox(key), warning, 24) > 3);
        QVERIFY(pixelsNear(WindowParts::ctrlBox(key), warning, 24) > 3);
        QCOMPARE(pixelsNear(WindowParts::altBox(free), warning, 24), 0);
        QVERIFY(key->toolTipText().contains(QStringLiteral("热键已被其他程序占用")));

        // Two hotkeys are refused, but they share one message, which has to name both.
        QTRY_COMPARE(notices.size(), 1);
        const QString message = notices.first().at(1).toString();
        QVERIFY2(message.contains(QStringLiteral("主键盘 5")) && message.contains(QStringLiteral("Ctrl+Alt+5")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("小键盘 4")) && message.contains(QStringLiteral("Ctrl+小键盘 4")),
                 qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("主键盘 6")), qPrintable(message));
        // Gives a second message time to arrive, since the wait above ends as soon as the first is
        // there.
        QTest::qWait(200);
        QCOMPARE(notices.size(), 1);

        // The other program lets go; the user ticks the box again.
        hotkeys->held.remove({0x35, 3});
        // A refused hotkey leaves its boxes ticked, so the first click unticks Alt and only the
        // second asks for Ctrl+Alt again.
        QTest::mouseClick(WindowParts::altBox(key), Qt::LeftButton);
        QVERIFY(!WindowParts::altBox(key)->isChecked());
        QTest::mouseClick(WindowParts::altBox(key), Qt::LeftButton);
        QVERIFY(WindowParts::altBox(key)->isChecked());
        QTRY_COMPARE(pixelsNear(WindowParts::altBox(key), warning, 24), 0);
        // The Ctrl box was not clicked. Its mark goes too, because both boxes belong to the one
        // hotkey that is now registered.
        QCOMPARE(pixelsNear(WindowParts::ctrlBox(key), warning, 24), 0);
        QVERIFY(!key->toolTipText().contains(QStringLiteral("热键已被其他程序占用")));
        press(0x35, 3);
        // The whole record is compared, so the press must open the document once and do nothing
        // else.
        QCOMPARE(shell->summary(), QStringList{"openDocument " + doc});
    }
};

// Real widgets are drawn here, so this needs a full QApplication and a display.
QTEST_MAIN(TestKeyDisplay)
#include "tst_key_display.moc"
