#pragma once
#include <memory>

#include "gui/orderbook/OrderBookHost.h"

// Puts the order book into the program: the two order panels into the main view's order-panel
// tabs, the stop-limit page into tab 8, and the "Order Done" and "Order Approval" windows into
// the popup makers.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
struct PopupWindowMakers;
struct TabPageMakers;

// The host over the application controller and the agent executor.
std::unique_ptr<OrderBookHost> MakeOrderBookHost(ApplicationController& controller,
                                                 AgentExecutor& executor);

// Fills the makers that are still empty. The makers share `host` (null: the controller's),
// so it lives as long as they do.
void InstallOrderBookWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                             ApplicationController& controller, AgentExecutor& executor,
                             std::shared_ptr<OrderBookHost> host = nullptr);

}  // namespace dorvane::vexa::frontend
