#pragma once

// Puts the market-data windows into the program: the "Data,P/L" and "Option" tabs, the depth
// windows and the tick window.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
struct PopupWindowMakers;
struct TabPageMakers;

void InstallMarketDataWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                              ApplicationController& controller, AgentExecutor& executor);

}  // namespace dorvane::vexa::frontend
