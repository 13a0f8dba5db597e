/*
 * Checks what the LOG_ macros hand to Qt's logger: message type, category, the form of the line
 * and the escaping of its text. A message handler collects the messages in one static list, which
 * the tests then read back. QtTest calls init() and cleanup() around each data row, so a row
 * starts with an empty list and the handler in place, and the previous handler is put back and the
 * filter rules are cleared after it.
 */
#include "system/Log.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {

struct Message {
    QtMsgType type;
    QString category;
    QString text;
};

// Every message that reaches Qt's logger, with its type and category.
QList<Message> &received()
{
    static QList<Message> list;
    return list;
}

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The category pointer belongs to the logging call, so its text is copied; a null one is
    // recorded as an empty string.
    received().append({type, QString::fromLatin1(context.category ? context.category : ""), text});
}

} // namespace

class tst_Log : public QObject
{
    Q_OBJECT

    QtMessageHandler previous = nullptr;

private slots:
    void init()
    {
        received().clear();
        previous = qInstallMessageHandler(record);
    }
    void cleanup()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }

    // Each level reaches the message type of the same name; the line keeps
    // its form.
    void levelsReachTheirMessageTypes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag");
        QTest::newRow("INFO") << int(Log::Level::Info) << int(QtInfoMsg) << "INFO";
        QTest::newRow("WARNING") << int(Log::Level::Warning) << int(QtWarningMsg) << "WARNING";
        QTest::newRow("ERROR") << int(Log::Level::Error) << int(QtCriticalMsg) << "ERROR";
    }
    void levelsReachTheirMessageTypes()
    {
        QFETCH(int, level);
        QFETCH(int, type);
        QFETCH(QString, tag);
        switch (Log::Level(level)) {
        case Log::Level::Info: LOG_INFO("configuration file: %s", "/tmp/config"); break;
        case Log::Level::Warning: LOG_WARNING("configuration file: %s", "/tmp/config"); break;
        case Log::Level::Error: LOG_ERROR("configuration file: %s", "/tmp/config"); break;
        }
        QCOMPARE(received().size(), 1);
        const Message &message = received().constFirst();
        QCOMPARE(int(message.type), type);
        QCOMPARE(message.category, QStringLiteral("default"));
        // The tag takes the place of %1, so the first row expects "[INFO]", then a bracket with
        // path, function and line number, then the quoted text on a second line after a tab. The
        // line number is left open, so that the code above can move.
        const QRegularExpression form(QStringLiteral(
            "^\\[%1\\] \\[[^\\n]*tst_log\\.cpp:tst_Log::levelsReachTheirMessageTypes:\\d+\\]\\n\\t"
            "\"configuration file: /tmp/config\"$").arg(tag));
        QVERIFY2(form.match(message.text).hasMatch(), qPrintable(message.text));
    }

    // QT_LOGGING_RULES and QLoggingCategory filter rules apply to our lines.
    void filterRulesApply()
    {
        // Switches off one level of one category: of the three calls below only the last two reach
        // record(), the warning at index 0 and the error at index 1.
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
        LOG_INFO("routine");
        LOG_WARNING("worth a look");
        LOG_ERROR("broken");
        QCOMPARE(received().size(), 2);
        QCOMPARE(int(received().at(0).type), int(QtWarningMsg));
        QCOMPARE(int(received().at(1).type), int(QtCriticalMsg));
    }

    // Text from a file name, a drop or the configuration reaches the log with
    // its control characters escaped; the line's own frame is kept.
    void controlCharactersAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "/home/a/My File.txt" << "/home/a/My File.txt";
        QTest::newRow("non-ASCII") << QString::fromUtf8("/home/小明/é.txt") << QString::fromUtf8("/home/小明/é.txt");
        QTest::newRow("colour sequence") << "a\x1b[31mred\x1b[0m" << "a\\x1b[31mred\\x1b[0m";
        QTest::newRow("title sequence") << "\x1b]0;owned\x07.txt" << "\\x1b]0;owned\\x07.txt";
        QTest::newRow("line breaks") << "one\ntwo\r\tthree" << "one\\ntwo\\r\\tthree";
        QTest::newRow("forged line") << "x\"\n[ERROR] [f:g:1]\n\t\"y" << "x\"\\n[ERROR] [f:g:1]\\n\\t\"y";
        // The literal is split because a hex escape takes in every hex digit that follows it:
        // without the break, \x7fb would be read as one escape.
        QTest::newRow("delete and other C0") << "a\x7f" "b\x01" "c" << "a\\x7fb\\x01c";
        QTest::newRow("C1 control sequence introducer") << QString(QChar(0x9b)) + "2J" << "\\u009b2J";
        QTest::newRow("right-to-left override") << QString::fromUtf8("invoice\u202Efdp.exe")
                                                << "invoice\\u202efdp.exe";
        QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "a\\u2028b";
    }
    void controlCharactersAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        LOG_INFO("target: %s", qUtf8Printable(text));
        LOG_ERROR("target: %s", qUtf8Printable(text));
        QCOMPARE(received().size(), 2);
        for (const Message &message : received()) {
            const int frame = message.text.indexOf(QLatin1String("]\n\t\""));
            QVERIFY2(frame > 0, qPrintable(message.text));
            // The marker is four characters long (bracket, line break, tab, opening quote), so
            // frame + 4 is where the logged text begins.
            QCOMPARE(message.text.mid(frame + 4), QString("target: " + logged + "\""));
            // The one line break is the frame's own; a raw one from the text would make it two or
            // more.
            QCOMPARE(message.text.count(QLatin1Char('\n')), 1);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Log)
#include "tst_log.moc"
