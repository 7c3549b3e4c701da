/*
 * Declares the logger that IFoundation::CreateLogger and ILoggerSource hand out. Callers pass a
 * severity to Log or LogFormat, or use the methods named for a severity; the F forms and LogFormat
 * take printf arguments.
 */
#pragma once
// The logging interface of framework objects. Texts and formats are
// zero-terminated 8-bit strings; formats follow printf.

#include "framework/ISharedObject.h"

namespace qmx::exl {

// Severity levels understood by Log.
inline constexpr int kLogException = 3;
inline constexpr int kLogWarn = 4;
inline constexpr int kLogInfo = 6;
inline constexpr int kLogDebug = 7;
inline constexpr int kLogDebugDetail = 8;

class QMX_INTERFACE ILogger : public ISharedObject {
public:
    virtual void Reserved1() = 0;
    virtual void Reserved2(int value) = 0;
    virtual void Log(int level, const char* text) = 0;
    // The attribute lets the compiler check arguments against the format. Its positions count the
    // hidden this as 1, so here format is 3 and the variadic arguments start at 4.
    virtual void LogFormat(int level, const char* format, ...)
        __attribute__((format(printf, 3, 4))) = 0;
    virtual void Exception(const char* text) = 0;
    virtual void Debug(const char* text) = 0;
    virtual void Info(const char* text) = 0;
    virtual void Warn(const char* text) = 0;
    virtual void ExceptionF(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void DebugF(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void InfoF(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void WarnF(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;

protected:
    ~ILogger() = default;
};

}  // namespace qmx::exl
