#pragma once

// The information pages in the program: the chart, message and news tabs, the
// contract-information windows the controller opens, the browser engine and the pages' log.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
struct PopupWindowMakers;
struct TabPageMakers;

inline constexpr int kChartTab = 9;
inline constexpr int kMessageTab = 10;
inline constexpr int kNewsTab = 11;

// Fills the makers of the three tabs and of the contract-information windows (a maker already
// set is kept), installs the browser module's engine (loaded at the first page) and routes the
// pages' log lines to the controller's logger. The objects must outlive the windows made.
void InstallInfoWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                        ApplicationController& controller, AgentExecutor& executor);

}  // namespace dorvane::vexa::frontend
