#pragma once

#include <QString>

// One log line: "[INFO] [file:function:line]\n\t\"message\"", handed to Qt's
// message logger in the "default" category as the message type of its level
// (INFO qInfo, WARNING qWarning, ERROR qCritical), so a message handler or
// QT_LOGGING_RULES can sort and filter them.
class Log
{
public:
    enum class Level { Info, Warning, Error };

    // "void Klass::method(int) const" -> "Klass::method"
    static QString functionName(const char *prettyFunction);
    // Writes a formatted line. The message part (between "\n\t\"" and the
    // closing quote) comes from file names, drops and the configuration, so
    // its control characters become C escapes ("\n", "\x1b", "\u009b") and
    // the characters that reorder or break the text around them
    // (bidirectional controls, line and paragraph separators) "\uXXXX": no
    // terminal escape sequence or disguised name reaches a log raw.
    static void write(Level level, const QString &line);

    // While one lives on a thread, that thread's lines are kept and written
    // when the outermost one ends, in their order: a hotkey's launch writes
    // its lines once the program is on its way, not before.
    class Held
    {
    public:
        Held();
        ~Held();
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
    };

private:
    static void writeNow(Level level, const QString &line);
};

// The format is a string literal, so a message's text is always an argument
// and can never act as a format itself.
#define PELLORA_LOG_LINE(level, tag, fmt, ...)                                              \
    ::Log::write(level, QString::asprintf("[" tag "] [%s:%s:%d]\n\t\"" fmt "\"", __FILE__,   \
                                          qUtf8Printable(::Log::functionName(Q_FUNC_INFO)), \
                                          __LINE__, ##__VA_ARGS__))
#define LOG_INFO(fmt, ...) PELLORA_LOG_LINE(::Log::Level::Info, "INFO", fmt, ##__VA_ARGS__)
#define LOG_WARNING(fmt, ...) PELLORA_LOG_LINE(::Log::Level::Warning, "WARNING", fmt, ##__VA_ARGS__)
#define LOG_ERROR(fmt, ...) PELLORA_LOG_LINE(::Log::Level::Error, "ERROR", fmt, ##__VA_ARGS__)
