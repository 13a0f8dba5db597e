#pragma once

#include <QString>

// One log line: "[INFO] [file:function:line]\n\t\"message\"", handed to Qt's
// message logger as a debug message of the "default" category.
class Log
{
public:
    enum class Level { Info, Error };

    // "void Klass::method(int) const" -> "Klass::method"
    static QString functionName(const char *prettyFunction);
    static void write(Level level, const QString &line);
};

// The format is a string literal, so a message's text is always an argument
// and can never act as a format itself.
#define PELLORA_LOG_LINE(level, tag, fmt, ...)                                              \
    ::Log::write(level, QString::asprintf("[" tag "] [%s:%s:%d]\n\t\"" fmt "\"", __FILE__,   \
                                          qUtf8Printable(::Log::functionName(Q_FUNC_INFO)), \
                                          __LINE__, ##__VA_ARGS__))
#define LOG_INFO(fmt, ...) PELLORA_LOG_LINE(::Log::Level::Info, "INFO", fmt, ##__VA_ARGS__)
#define LOG_ERROR(fmt, ...) PELLORA_LOG_LINE(::Log::Level::Error, "ERROR", fmt, ##__VA_ARGS__)
