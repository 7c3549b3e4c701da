#pragma once

// Puts the foreign-market windows into the program: the done-order contract detail popup.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
struct PopupWindowMakers;
struct TabPageMakers;

void InstallForeignWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                           ApplicationController& controller, AgentExecutor& executor);

}  // namespace dorvane::vexa::frontend
