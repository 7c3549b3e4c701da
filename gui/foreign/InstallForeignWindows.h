#pragma once
#include <string>

// Puts the foreign-market windows into the program: the "Foreign Futures", "Foreign Options"
// and "FF Positions" tab pages and the done-order contract detail popup.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
struct PopupWindowMakers;
struct TabPageMakers;

void InstallForeignWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                           ApplicationController& controller, AgentExecutor& executor);

// The host of the futures expiry calendar: the settings file's [Pages] FFCalendarHost.
std::wstring CalendarHostSetting();

}  // namespace dorvane::vexa::frontend
