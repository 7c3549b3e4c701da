/*
 * Turns log calls into prefixed lines for zq_log_printf. The printf-style methods pass their
 * arguments to LogFormatted, which builds the text on the stack and hands it to Log. Log picks the
 * plain method for the level, and that method writes the line. The class adds no fields of its
 * own, so the calls need no order.
 */
#include "framework/ConsoleLogger.h"

#include <cstdarg>

#include "framework/ZqPlatform.h"

namespace qmx::tbx {

namespace {

constexpr std::size_t kFormatBuffer = 2048;

// Formats into a local buffer; a text that does not fit is not logged at all.
void LogFormatted(ConsoleLogger& logger, int level, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

void LogFormatted(ConsoleLogger& logger, int level, const char* format, va_list args) {
    char buffer[kFormatBuffer] = {};
    // Goes through the virtual Log, so a subclass that overrides Log or a plain method sees
    // formatted messages too.
    if (zq_vsnprintf(buffer, sizeof buffer, format, args)) logger.Log(level, buffer);
}

}  // namespace

void ConsoleLogger::Log(int level, const char* text) {
    switch (level) {
        case exl::kLogException:
            Exception(text);
            break;
        case exl::kLogWarn:
            Warn(text);
            break;
        case exl::kLogInfo:
            Info(text);
            break;
        // Both debug levels end in the same "dbg:" line; DebugF arrives here with the detail
        // level.
        case exl::kLogDebug:
        case exl::kLogDebugDetail:
            Debug(text);
            break;
        default:
            break;
    }
}

void ConsoleLogger::Exception(const char* text) {
    // The text is an argument and not the format, so a percent sign in a message prints as it is.
    zq_log_printf("exception:%s\n", text);
}
void ConsoleLogger::Debug(const char* text) {
    zq_log_printf("dbg:%s\n", text);
}
void ConsoleLogger::Info(const char* text) {
    zq_log_printf("info:%s\n", text);
}
void ConsoleLogger::Warn(const char* text) {
    zq_log_printf("warn:%s\n", text);
}

// A va_list must be started in the function that has the "...", so each method needs this body.
// WarnF("%d left", 3) builds "3 left" and prints "warn:3 left".
#define QMX_CONSOLE_LOGGER_FORMAT(name, level)          \
    void ConsoleLogger::name(const char* format, ...) { \
        va_list args;                                   \
        va_start(args, format);                         \
        LogFormatted(*this, level, format, args);       \
        va_end(args);                                   \
    }

QMX_CONSOLE_LOGGER_FORMAT(ExceptionF, exl::kLogException)
QMX_CONSOLE_LOGGER_FORMAT(DebugF, exl::kLogDebugDetail)
QMX_CONSOLE_LOGGER_FORMAT(InfoF, exl::kLogInfo)
QMX_CONSOLE_LOGGER_FORMAT(WarnF, exl::kLogWarn)
#undef QMX_CONSOLE_LOGGER_FORMAT

void ConsoleLogger::LogFormat(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(*this, level, format, args);
    va_end(args);
}

}  // namespace qmx::tbx
