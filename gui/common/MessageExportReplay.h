#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Replay of a saved message export ("Message_Export.log" beside the program) into the API
// library's reply router, in place of a login. The program only reads the file.
namespace dorvane::vexa::frontend {

// The reply router's delivery call.
class ReplaySink {
public:
    virtual ~ReplaySink() = default;
    // Zero-terminated command name and data, and the data's size.
    virtual void deliver(const char* command, const char* data, int size) = 0;
};

// Receives the progress lines ("offset:", "cmd:", "dataSize:") and the refusal lines.
using ReplayTrace = std::function<void(std::string_view line)>;
// Writes them to standard output.
ReplayTrace StandardOutputTrace();

// Parses the export in `bytes` (3 leading bytes skipped) and delivers every record with a
// positive size; returns the number of records read. A size that is negative, runs past the
// end, or data holding a zero byte ends the replay with a trace line; the records before it
// stay delivered and counted.
int ParseMessageExport(const char* bytes, std::size_t length, ReplaySink& sink,
                       const ReplayTrace& trace);

// Maps `path` and parses it; 0 when it is missing, empty or cannot be mapped.
int ReplayMessageExportFile(const std::wstring& path, ReplaySink& sink, const ReplayTrace& trace);
// The same for "Message_Export.log" in the program's folder.
int ReplayMessageExport(ReplaySink& sink);

}  // namespace dorvane::vexa::frontend
