/*
 * Builds each log entry as one line of JSON text and passes it to a LogFileWriter. The logging
 * methods first test a switch, so a disabled logger returns before it builds any text; they then
 * use a shared builder or assemble the line themselves, and end in Write. MessagingLogLine works
 * apart from this: it is constructed, given topics and finished, and its text reaches the file
 * only when a caller passes it on.
 */
#include "api/diagnostics/PLoggerHelper.h"

#include <cstring>
#include <utility>

#include "api/diagnostics/ApiTraceLine.h"
#include "api/diagnostics/JsonText.h"
#include "api/diagnostics/LogFileWriter.h"
#include "api/util/TextConvert.h"

namespace dorvane::vexa::api {
namespace {

// A string_view made from a null char pointer is undefined behaviour, so null becomes an empty
// view. The view borrows the caller's characters and must not be kept after the call.
std::string_view OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Returns an owned string. As a temporary argument it lives until DescLine or ParamsLine has
// returned, which keeps the view taken of it valid.
std::string Utf8(const wchar_t* text) {
    return text != nullptr ? ToUtf8String(text) : std::string();
}

}  // namespace

// Both finer switches are combined with log, so setOptions(false, true, true) leaves all three off
// and returns false. The writer has a switch of its own, which this does not touch.
bool PLoggerHelper::setOptions(bool log, bool fullResponses, bool debugLines) {
    m_enabled = log;
    m_fullResponse = fullResponses && log;
    m_debug = debugLines && log;
    return m_debug;
}

void PLoggerHelper::Write(const std::string& line) {
    if (m_writer != nullptr) m_writer->WriteLine(line);
}

// level is inserted unescaped and must not be null; the callers here pass literals.
void PLoggerHelper::DetailLine(const char* source, const char* level, const char* text) {
    Write("{\"src\":\"" + JsonEscape(OrEmpty(source)) + "\",\"level\":\"" + level +
          "\",\"detail\":{\"text\":\"" + JsonEscape(OrEmpty(text)) + "\"}}");
}

// params comes without its outer braces: "a":1 becomes "params":{"a":1}, and an empty text gives
// "params":{}.
void PLoggerHelper::ParamsLine(std::string_view source, std::string_view level,
                               std::string_view action, std::string_view params) {
    Write("{\"src\":\"" + JsonEscape(source) + "\",\"level\":\"" + std::string(level) +
          "\",\"action\":\"" + JsonEscape(action) + "\",\"params\":{" + JsonRaw(params) + "}}");
}

void PLoggerHelper::DescLine(std::string_view source, std::string_view level,
                             std::string_view action, std::string_view desc) {
    Write("{\"src\":\"" + JsonEscape(source) + "\",\"level\":\"" + std::string(level) +
          "\",\"action\":\"" + JsonEscape(action) + "\",\"desc\":\"" + JsonEscape(desc) + "\"}");
}

void PLoggerHelper::debugText(const char* source, const char* text) {
    if (m_debug) DetailLine(source, "debug", text);
}

void PLoggerHelper::infoText(const char* source, const char* text) {
    if (m_enabled) DetailLine(source, "info", text);
}

void PLoggerHelper::debugParams(const char* source, const char* action, const char* params) {
    if (m_debug) ParamsLine(OrEmpty(source), "debug", OrEmpty(action), OrEmpty(params));
}

void PLoggerHelper::infoParams(const char* source, const char* action, const char* params) {
    if (m_enabled) ParamsLine(OrEmpty(source), "info", OrEmpty(action), OrEmpty(params));
}

void PLoggerHelper::debugDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) {
    if (m_enabled) DescLine(Utf8(source), "Debug", Utf8(action), Utf8(desc));
}

void PLoggerHelper::infoDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) {
    if (m_enabled) DescLine(Utf8(source), "Info", Utf8(action), Utf8(desc));
}

void PLoggerHelper::warningDesc(const wchar_t* source, const wchar_t* action,
                                const wchar_t* desc) {
    if (m_enabled) DescLine(Utf8(source), "Warning", Utf8(action), Utf8(desc));
}

void PLoggerHelper::debugParamsW(const wchar_t* source, const wchar_t* action,
                                 const wchar_t* params) {
    if (m_enabled) ParamsLine(Utf8(source), "Debug", Utf8(action), Utf8(params));
}

void PLoggerHelper::infoParamsW(const wchar_t* source, const wchar_t* action,
                                const wchar_t* params) {
    if (m_enabled) ParamsLine(Utf8(source), "Info", Utf8(action), Utf8(params));
}

void PLoggerHelper::info(const char* source, const char* action, const char* desc) {
    if (m_enabled) DescLine(OrEmpty(source), "info", OrEmpty(action), OrEmpty(desc));
}

void PLoggerHelper::qmxInfo(const char* text) {
    if (m_enabled) DetailLine("QMX", "info", text);
}

void PLoggerHelper::broadcast(const char* level, const char* instance, const char* text) {
    if (!m_enabled) return;
    Write("{\"src\":\"QMX\",\"level\":\"" + JsonEscape(OrEmpty(level)) +
          "\",\"action\":\"Broadcast\",\"params\":{\"instance\":\"" + JsonEscape(OrEmpty(instance)) +
          "\",\"type\":\"order\",\"text\":\"" + JsonEscape(OrEmpty(text)) + "\"}}");
}

void PLoggerHelper::status(const char* level, const char* instance, const char* lastTopic,
                           const char* lastTime, std::int32_t increment, std::int32_t total) {
    if (!m_enabled) return;
    Write("{\"src\":\"QMX\",\"level\":\"" + JsonEscape(OrEmpty(level)) +
          "\",\"action\":\"Status\",\"params\":{\"instance\":\"" + JsonEscape(OrEmpty(instance)) +
          "\",\"last_topic\":\"" + JsonEscape(OrEmpty(lastTopic)) + "\",\"last_time\":\"" +
          JsonEscape(OrEmpty(lastTime)) + "\",\"incr\":\"" + std::to_string(increment) +
          "\",\"total\":\"" + std::to_string(total) + "\"}}");
}

// The line is neither checked nor escaped, so it must already be complete, as the text from
// MessagingLogLine::Finish is.
void PLoggerHelper::writeRaw(const std::string& line) {
    if (m_enabled && !line.empty()) Write(line);
}

void PLoggerHelper::traceRequest(BoundExport id, std::initializer_list<TraceValue> args) {
    if (m_enabled) Write(TraceRequestLine(id, std::span<const TraceValue>(args.begin(), args.size())));
}

// For a masked export the mask replaces the whole answer, but an empty answer is written as empty,
// so the log still tells the two apart. Other answers go to the overload by name, which applies
// the length limit.
void PLoggerHelper::traceResponse(BoundExport id, std::string_view answer) {
    if (!m_enabled) return;
    if (!TraceMasksResponse(id)) {
        traceResponse(TraceResponseName(id), answer);
        return;
    }
    ApiTraceLine line = ApiTraceLine::Response(TraceResponseName(id), answer.size());
    line.AddText("server_data", answer.empty() ? std::string_view() : kTraceMask);
    Write(line.Close());
}

void PLoggerHelper::traceResponse(std::string_view name, std::string_view answer) {
    if (!m_enabled) return;
    ApiTraceLine line = ApiTraceLine::Response(name, answer.size());
    const auto limit = static_cast<std::size_t>(m_responseLimit);
    // With full responses off, an answer of 10240 bytes is written whole and one of 10241 loses
    // its last byte. The line was given the uncut size above.
    line.AddText("server_data",
                 m_fullResponse || answer.size() <= limit ? answer : answer.substr(0, limit));
    Write(line.Close());
}

// ---- MessagingLogLine ------------------------------------------------------------------------

MessagingLogLine::MessagingLogLine(std::int32_t compact, const char* level, const char* action,
                                   const char* instance)
    : m_compact(compact) {
    // The text is left open after a comma, so that a topic or the context array can follow
    // directly; Finish adds the closing brackets.
    m_text = "{\"src\":\"QMX\",\"level\":\"" + JsonEscape(OrEmpty(level)) + "\",\"action\":\"" +
             JsonEscape(OrEmpty(action)) + "\",\"params\":{\"instance\":\"" +
             JsonEscape(OrEmpty(instance)) + "\",";
    if (m_compact == 0) m_text += "\"context\":[";
}

// The compact form takes exactly one call before Finish: the topic key is written without a
// separator, and the constructor's trailing comma needs a value after it.
void MessagingLogLine::AddTopic(const char* topic, const char* misc) {
    const std::string_view name = OrEmpty(topic);
    const std::string_view extra = OrEmpty(misc);
    if (m_compact != 0) {
        m_text += "\"topic\":\"" + JsonEscape(name) + "\"";
        if (!extra.empty()) m_text += ",\"misc\":" + JsonRaw(extra);
        return;
    }
    // Each folder prefix compared here has 18 characters: ten for "\RealTime\" and eight for the
    // feed. A shorter name is taken whole, matches none and falls to m_db, as does an unknown
    // folder.
    const std::string_view head = name.substr(0, 18);
    Group& group = head == "\\RealTime\\HKFEFeed"   ? m_local
                   : head == "\\RealTime\\HKFE20PD" ? m_localPd
                   : head == "\\RealTime\\MAINInde" ? m_mainIndex
                   : head == "\\RealTime\\KORVFeed" ? m_ff
                                                    : m_db;
    // The first topic decides the group's misc; later ones are not kept. Even an empty name adds
    // two quotes, so topics is non-empty from then on.
    if (group.topics.empty()) {
        group.misc = std::string(extra);
    } else {
        group.topics += ',';
    }
    group.topics += "\"" + JsonEscape(name) + "\"";
}

// Call this once, after the last AddTopic, because each call appends the closing brackets again.
// The returned reference is valid only while this object lives.
const std::string& MessagingLogLine::Finish() {
    if (m_compact != 0) {
        m_text += "}}";
        return m_text;
    }
    const std::pair<const char*, const Group*> order[] = {
        {"Local", &m_local}, {"Local_PD", &m_localPd}, {"MainIndex", &m_mainIndex},
        {"FF", &m_ff},       {"DB", &m_db}};
    for (const auto& [type, group] : order) {
        if (group->topics.empty()) continue;
        // Puts a comma before each group but the first: with "a" and "b" in Local and "c" in DB,
        // the array is {"type":"Local","topic":["a","b"]},{"type":"DB","topic":["c"]}.
        if (m_groupWritten) m_text += ',';
        m_groupWritten = true;
        m_text += std::string("{\"type\":\"") + type + "\",\"topic\":[" + group->topics + "]";
        if (!group->misc.empty()) m_text += ",\"misc\":" + JsonRaw(group->misc);
        m_text += '}';
    }
    m_text += "]}}";
    return m_text;
}

}  // namespace dorvane::vexa::api
