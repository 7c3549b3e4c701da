/*
 * Registers makers for three foreign-market tab pages and the done-order popup, without building
 * any window itself. Pages and popup are built later, when a maker is called, and they share one
 * market source; the futures page also gets a watch-list source. The makers hold the sources by
 * shared pointer but the controller and executor by reference, so those two must outlive the
 * makers.
 */
#include "gui/foreign/InstallForeignWindows.h"

#include <memory>

#include "gui/common/AgentExecutor.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowServices.h"
#include "gui/controller/ApplicationController.h"
#include "gui/foreign/ForeignFuturesPage.h"
#include "gui/foreign/ForeignOptionsPage.h"
#include "gui/foreign/ForeignPositionPage.h"
#include "gui/foreign/ForeignSource.h"
#include "gui/foreign/OrderDonePositionFrm.h"
#include "gui/services/dialogs/ForeignWatchListRules.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

namespace {

// Tab numbers used as keys into the page table; a page registered under another number would show
// up on the wrong tab.
constexpr int kForeignFuturesTab = 2;
constexpr int kForeignOptionsTab = 3;
constexpr int kForeignPositionsTab = 4;

}  // namespace

// Called when a futures page is made, not when the makers are installed.
std::wstring CalendarHostSetting() {
    return ::vexa::platform::Utf8ToWide(::vexa::platform::ReadSetting("Pages", "FFCalendarHost"));
}

void InstallForeignWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                           ApplicationController& controller, AgentExecutor& executor) {
    // One source for every foreign window; it asks the executor for the agent at each call.
    const auto agentOf = [&executor] { return executor.getAgent(); };
    // Windows receive this as a plain reference. The copies of the shared pointer captured in the
    // makers are what keep it alive after this function returns.
    auto source = std::make_shared<ApiForeignMarketSource>(agentOf);
    auto watchSource = std::make_shared<ApiWatchListMarketSource>(agentOf);

    // A slot that already has a maker is left alone, here and below, so makers set beforehand win
    // and a second call changes nothing.
    auto& futuresPage = pages.pages[kForeignFuturesTab];
    if (!futuresPage)
        futuresPage = [source, watchSource, &controller, &executor](const QRect& rect,
                                                                    QWidget* parent) {
            ForeignFuturesPage::Hooks hooks;
            hooks.calendarHost = CalendarHostSetting();
            hooks.openContractInfo = [&controller, &executor](const std::wstring& code) {
                // The agent is fetched at the moment of the request, since it may be absent or
                // different from the one present when the page was made. Without an agent, on a
                // non-zero result or with a null contract, no window opens.
                const auto agent = executor.getAgent();
                qmx::ZqSharedPtrT<api::IContract> contract;
                if (agent && agent->getContract(code.c_str(), std::addressof(contract)) == 0 &&
                    contract)
                    controller.popups().showContractInfoViewFrm(contract);
            };
            auto* page = new ForeignFuturesPage(*source, *watchSource, executor,
                                                controller.getContractListSet(false),
                                                controller.getUIMetrics(), std::move(hooks));
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };

    auto& optionsPage = pages.pages[kForeignOptionsTab];
    if (!optionsPage)
        optionsPage = [source, &controller, &executor](const QRect& rect, QWidget* parent) {
            auto* page = new ForeignOptionsPage(*source, executor, controller.getUIMetrics());
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };

    auto& positionsPage = pages.pages[kForeignPositionsTab];
    if (!positionsPage)
        positionsPage = [source, &controller, &executor](const QRect& rect, QWidget* parent) {
            ForeignPositionPage::Hooks hooks;
            // The return type is spelled out because the two returns differ in type and could not
            // be deduced.
            hooks.pickAccount = [&controller]() -> std::optional<std::wstring> {
                SearchDialogs* dialogs = controller.getSearchDialogs();
                std::shared_ptr<const AccountView> chosen;
                if (dialogs == nullptr || !dialogs->RunAccountSearch(chosen) || !chosen)
                    return std::nullopt;
                // A chosen account without a foreign id gives an empty string, which stays
                // distinct from the nullopt of a cancelled search.
                return chosen->getForeignId().value_or(L"");
            };
            hooks.showMarginCallList = [&controller] {
                controller.popups().showMarginCallListFrm();
            };
            auto* page =
                new ForeignPositionPage(*source, executor, controller.getAccountQuickSearchTable(),
                                        controller.getUIMetrics(), std::move(hooks));
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };

    if (!popups.orderDonePosition)
        popups.orderDonePosition = [source, &controller,
                                    &executor]() -> std::shared_ptr<IOrderDonePositionFrm> {
            auto window =
                MakePopupWindow<OrderDonePositionFrm>(*source, executor, controller.getUIMetrics());
            // Sets up the columns and the subscription before the window is handed out, so the
            // caller can start a query on it at once.
            window->CreateModeless();
            return window;
        };
}

}  // namespace dorvane::vexa::frontend
