#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "api/diagnostics/ApiTrace.h"
#include "api/exporttable/BoundExports.h"
#include "api/include/IAppLogger.h"

// The API library's logger: one JSON object per line into the log file. Every value is
// JSON-escaped; the parameter texts callers pass (the inside of a JSON object) and the misc
// values of the messaging lines go in as they are, with line breaks escaped.
namespace dorvane::vexa::api {

class LogFileWriter;

class PLoggerHelper : public IAppLogger {
public:
    explicit PLoggerHelper(LogFileWriter* writer) : m_writer(writer) {}
    virtual ~PLoggerHelper() = default;

    // Full responses and debug lines need the log switch; returns the new debug switch.
    bool setOptions(bool log, bool fullResponses, bool debugLines);
    bool enabled() const { return m_enabled; }

    void debugText(const char* source, const char* text) override;
    void infoText(const char* source, const char* text) override;
    void debugParams(const char* source, const char* action, const char* params) override;
    void infoParams(const char* source, const char* action, const char* params) override;
    void debugDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) override;
    void infoDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) override;
    void warningDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) override;
    void debugParamsW(const wchar_t* source, const wchar_t* action, const wchar_t* params) override;
    void infoParamsW(const wchar_t* source, const wchar_t* action, const wchar_t* params) override;
    virtual void info(const char* source, const char* action, const char* desc);

    // Lines of the messaging client (source "QMX").
    void qmxInfo(const char* text);
    void broadcast(const char* level, const char* instance, const char* text);
    void status(const char* level, const char* instance, const char* lastTopic,
                const char* lastTime, std::int32_t increment, std::int32_t total);
    // A finished line, unchanged; nothing for an empty one.
    void writeRaw(const std::string& line);

    // The call trace of the client library.
    void traceRequest(BoundExport id, std::initializer_list<TraceValue> args);
    // `answer` is the text form of the result; a secret answer is written masked.
    void traceResponse(BoundExport id, std::string_view answer);
    void traceResponse(std::string_view name, std::string_view answer);

    static constexpr std::int32_t kResponseLimit = 10240;

private:
    void Write(const std::string& line);
    void DetailLine(const char* source, const char* level, const char* text);
    void ParamsLine(std::string_view source, std::string_view level, std::string_view action,
                    std::string_view params);
    void DescLine(std::string_view source, std::string_view level, std::string_view action,
                  std::string_view desc);

    LogFileWriter* const m_writer;
    bool m_enabled = false;
    bool m_fullResponse = false;
    bool m_debug = false;
    std::int32_t m_responseLimit = kResponseLimit;
};

// Builds one line of subscribed topics for the messaging client. The compact form names one
// topic; the grouped form sorts topics into "Local", "Local_PD", "MainIndex", "FF" and "DB" by
// the feed folder they start with.
class MessagingLogLine {
public:
    MessagingLogLine(std::int32_t compact, const char* level, const char* action,
                     const char* instance);
    void AddTopic(const char* topic, const char* misc);
    const std::string& Finish();
    const std::string& Text() const { return m_text; }

private:
    struct Group {
        std::string topics;
        std::string misc;
    };

    std::int32_t m_compact;
    std::string m_text;
    // In member order: Local, Local_PD, FF, DB, MainIndex.
    Group m_local, m_localPd, m_ff, m_db, m_mainIndex;
    bool m_groupWritten = false;
};

}  // namespace dorvane::vexa::api
