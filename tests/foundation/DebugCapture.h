/*
 * Swaps in a sink that copies debug text into a vector; nested captures must end in reverse order.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace ZqL::test_support {

// Collects every debugger-output line while alive, then puts the previous
// sink back.
class DebugCapture {
public:
    DebugCapture()
        : m_previous(vexa::platform::SetDebugSink(
              [this](std::string_view text) { m_lines.emplace_back(text); })) {}
    ~DebugCapture() { vexa::platform::SetDebugSink(std::move(m_previous)); }
    // The installed sink holds this object's address.
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    // Must stay declared before m_previous, whose initializer installs the sink that appends here.
    std::vector<std::string> m_lines;
    vexa::platform::DebugSink m_previous;
};

}  // namespace ZqL::test_support
