// Runs on Windows (here: under Wine). A key's launch options with real
// processes: the arguments reach the program as the system's own parser
// (CommandLineToArgvW) reads them back, byte for byte, in the key's working
// folder, both through CreateProcess and through ShellExecuteEx; and a
// running program's window comes forward instead of a second copy.
#include "RecordingHotkeys.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <windows.h>
#include <tlhelp32.h>

namespace {

// Looks next to the test executable rather than in the current directory, so the probes are found
// wherever the test is started from.
QString beside(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// The processes running an executable of that file name.
QList<DWORD> processesNamed(const QString &fileName)
{
    QList<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless dwSize is set first, and the list would come back empty.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (QString::fromWCharArray(entry.szExeFile).compare(fileName, Qt::CaseInsensitive) == 0)
            pids << entry.th32ProcessID;
    CloseHandle(snapshot);
    return pids;
}

} // namespace

// Each test writes a key's options with setAttr(), then builds the key with shownKey(), clicks it,
// and judges the result by what the started process reports or by what the system says of its
// windows.
class OptionsWinTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> hotkeys;

    // The pair (false, 5) must match the one shownKey() gives PushButton, or the options land on a
    // different key from the one clicked.
    static void setAttr(const QString &name, const QString &value)
    {
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute(name, value);
    }
    // The returned window owns the key as its child, so *key is valid only while the caller holds
    // the window. After a null return the button is already destroyed.
    static std::unique_ptr<QWidget> shownKey(PushButton **key)
    {
        std::unique_ptr<QWidget> window(new QWidget);
        window->resize(200, 120);
        *key = new PushButton(false, 5, window.get());
        (*key)->setGeometry(10, 10, 180, 100);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // A new folder for each data row too, so a report left by an earlier row cannot satisfy
        // the wait in a later one.
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // The override comes before the default is written, so that the default configuration goes
        // into the temporary folder.
        setConfigFilePathOverride(dir->filePath("config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
    }
    void cleanup()
    {
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    void argumentsReachTheProgramByteForByte_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        for (const bool administrator : {false, true}) {
            const char *how = administrator ? "ShellExecuteEx runas" : "CreateProcess";
            // The empty third argument must survive as an argument of its own; a launcher that
            // drops it leaves the report one field short.
            QTest::addRow("%s: spaces and quotes", how)
                << administrator << "\"with space\" 'say \"hi\"' \"\""
                << QStringList{"with space", "say \"hi\"", ""};
            QTest::addRow("%s: backslashes", how)
                << administrator << "'C:\\my dir\\' 'a\\\\\"b' 'tail\\\\'"
                << QStringList{"C:\\my dir\\", "a\\\\\"b", "tail\\\\"};
            QTest::addRow("%s: dash and non-ASCII", how)
                << administrator << "-dash /flag 中文 \"名字 带空格\"" << QStringList{"-dash", "/flag", "中文", "名字 带空格"};
        }
    }
    void argumentsReachTheProgramByteForByte()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        const QString probe = dir->filePath("argv_probe.exe");
        QVERIFY(QFile::copy(beside("argv_probe.exe"), probe));
        const QString folder = dir->filePath(QStringLiteral("工作 folder"));
        QVERIFY(QDir().mkpath(folder));
        setAttr("fullFilePath", probe);
        setAttr("arguments", line);
        setAttr("workingDirectory", QDir::toNativeSeparators(folder));
        if (administrator)
            setAttr("runAsAdministrator", "1");
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        QTest::mouseClick(key, Qt::LeftButton);
        const QString report = dir->filePath("argv-report.txt");
        // Read once the whole report is there: Wine may show the renamed
        // file a moment before it can be opened.
        QByteArray bytes;
        // An unopened file gives empty bytes and polling goes on. The cwd= field comes last, so
        // its presence plus a final NUL marks a complete report.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QFile f(report);
                         bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                         return bytes.contains("cwd=") && bytes.endsWith('\0');
                     },
                     60000),
                 "the program did not start");
        // Every field ends in NUL, so the split yields one empty piece too many: a, NUL, cwd=x,
        // NUL gives "a", "cwd=x" and "". Only that last piece goes; an empty argument further up
        // stays.
        QList<QByteArray> fields = bytes.split('\0');
        fields.removeLast(); // after the last NUL
        QList<QByteArray> wanted;
        for (const QString &argument : expected)
            wanted << argument.toUtf8();
        wanted << "cwd=" + QDir::toNativeSeparators(folder).toUtf8();
        QCOMPARE(fields, wanted);
    }

    void aRunningProgramIsBroughtForwardNotStartedAgain()
    {
        const QString program = dir->filePath("window_probe.exe");
        QVERIFY(QFile::copy(beside("window_probe.exe"), program));
        setAttr("fullFilePath", program);
        setAttr("bringForward", "1");
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        const HWND keyWindow = HWND(window->winId());

        QTest::mouseClick(key, Qt::LeftButton);
        HWND probe = nullptr;
        QVERIFY2(QTest::qWaitFor([&] { return (probe = FindWindowW(L"PelloraProbeWindow", nullptr)) != nullptr; },
                                 60000),
                 "the program's window did not appear");
        // The process ids are kept, not just their number, so that ending the program and starting
        // another would also fail the comparison after the second click.
        const QList<DWORD> running = processesNamed("window_probe.exe");
        QCOMPARE(running.size(), 1);
        // The key's window takes the foreground and the probe is minimized, each waited for, so
        // the check after the second click cannot pass on the state the launch left behind.
        SetForegroundWindow(keyWindow);
        QVERIFY(QTest::qWaitFor([&] { return GetForegroundWindow() == keyWindow; }, 20000));
        ShowWindow(probe, SW_MINIMIZE);
        QVERIFY(QTest::qWaitFor([&] { return IsIconic(probe); }, 20000));

        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([&] { return GetForegroundWindow() == probe && !IsIconic(probe); }, 20000),
                 "the running program's window did not come forward");
        QCOMPARE(processesNamed("window_probe.exe"), running);

        // PostMessageW returns without waiting for the program to close. Only once the process is
        // gone can a count of one after the next click mean a fresh start.
        PostMessageW(probe, WM_CLOSE, 0, 0);
        QVERIFY(QTest::qWaitFor([] { return processesNamed("window_probe.exe").isEmpty(); }, 20000));
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([] { return processesNamed("window_probe.exe").size() == 1; }, 60000),
                 "the program did not start again");
        if (HWND again = FindWindowW(L"PelloraProbeWindow", nullptr))
            PostMessageW(again, WM_CLOSE, 0, 0);
    }
};

QTEST_MAIN(OptionsWinTest)
#include "tst_options_win.moc"
