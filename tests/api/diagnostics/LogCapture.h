#pragma once
// A log file of the API library in a private folder ($XDG_DATA_HOME points there), with the
// logger writing into it, and the lines read back without their stamps.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/diagnostics/LogFileWriter.h"
#include "api/diagnostics/PLoggerHelper.h"
#include "tests/foundation/TempDir.h"

namespace dorvane::vexa::api::test {

class LogCapture {
public:
    LogCapture() {
        ::setenv("XDG_DATA_HOME", m_dir.Path().c_str(), 1);
        writer.Enable(true);
        logger.setOptions(true, false, false);
    }
    ~LogCapture() { ::unsetenv("XDG_DATA_HOME"); }

    std::string LogsFolder() const { return m_dir.Path() + "/VEXA/Dorvane Securities/VEXA/logs"; }

    // The whole file as written.
    std::string Raw() const {
        const std::string path = writer.FilePath();
        if (path.empty()) return {};
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The texts of the lines after the two separators, without stamp and CR LF.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Raw());
        std::string line;
        for (int i = 0; std::getline(in, line); ++i) {
            if (i < 2) continue;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.size() > 24 ? line.substr(24) : line);
        }
        return lines;
    }

    ZqL::IO::test::TempDir m_dir;
    LogFileWriter writer;
    PLoggerHelper logger{&writer};
};

}  // namespace dorvane::vexa::api::test
