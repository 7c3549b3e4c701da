#pragma once
// The default logger: one line per message on standard output, prefixed by its
// severity. Messages of other levels, and formatted texts longer than 2047
// characters, are dropped whole.

#include "framework/ILogger.h"
#include "framework/ZqSharedPtr.h"

namespace qmx::tbx {

class ConsoleLogger : public ZqSharedObjectImplT<exl::ILogger> {
public:
    void Reserved1() override {}
    void Reserved2(int) override {}
    void Log(int level, const char* text) override;
    void LogFormat(int level, const char* format, ...) override
        __attribute__((format(printf, 3, 4)));
    void Exception(const char* text) override;
    void Debug(const char* text) override;
    void Info(const char* text) override;
    void Warn(const char* text) override;
    void ExceptionF(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void DebugF(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void InfoF(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void WarnF(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};

}  // namespace qmx::tbx
