/*
 * Turns an exception caught by QueueThread's Dispatch into one line of debug output; a null text
 * just omits the detail.
 */
#include "framework/QueueThread.h"

#include <string>

#include "platform/DebugOutput.h"

namespace qmx::tbx::detail {

void ReportHandlerException(const char* what) {
    std::string text = "QueueThread: a message handler threw";
    if (what != nullptr) {
        text += ": ";
        text += what;
    }
    text += "; the queue goes on\n";
    vexa::platform::OutputDebugStringA(text.c_str());
}

}  // namespace qmx::tbx::detail
