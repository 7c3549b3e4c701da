/*
 * Registers factories that build two tab pages and two popup windows on demand. Each factory makes
 * a fresh agent adapter, builds its window on a reference to that adapter, then hands the
 * ownership to an AgentHolder parented to the window. Only after that is the window laid out, by
 * CreatePage or Initialize. The factories keep references to the controller and the executor, so
 * both must outlive the makers and the windows made from them.
 */
#include "gui/marketdata/InstallMarketDataWindows.h"

#include <ctime>
#include <memory>

#include "gui/common/AgentExecutor.h"
#include "gui/common/TabPageMakers.h"
#include "gui/controller/ApplicationController.h"
#include "gui/marketdata/IntradayTickFrm.h"
#include "gui/marketdata/LocalOptionsPage.h"
#include "gui/marketdata/MarketDataPage.h"
#include "gui/marketdata/PriceDepth5Frm.h"
#include "gui/services/dialogs/ContractLocalListDefineFrm.h"
#include "gui/services/dialogs/PickerSource.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr int kDataTab = 0;
constexpr int kOptionTab = 1;

// The agent a window reads through, released with the window (after the window's own
// destructor has dropped its feed keys).
class AgentHolder final : public QObject {
public:
    AgentHolder(QObject& owner, std::shared_ptr<MarketDataAgent> agent)
        : QObject(&owner), agent_(std::move(agent)) {}

private:
    // Never read; it only keeps the adapter alive until QObject deletes its children, which
    // happens after the derived window's destructor has run.
    std::shared_ptr<MarketDataAgent> agent_;
};

std::shared_ptr<MarketDataAgent> MakeAgent(AgentExecutor& executor) {
    return std::make_shared<ApiMarketDataAgent>(executor.getAgent());
}

std::tm Today() {
    const std::time_t now =
        std::chrono::system_clock::to_time_t(::vexa::platform::CurrentClock().Now());
    // localtime_r fills a caller's buffer, so no shared static result is involved.
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void InstallMarketDataWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                              ApplicationController& controller, AgentExecutor& executor) {
    // A maker that is already set stays in place, so a caller can supply its own before this runs;
    // the same test guards the other three.
    if (!pages.pages[kDataTab])
        pages.pages[kDataTab] = [&controller, &executor](const QRect& rect, QWidget* parent) {
            auto agent = MakeAgent(executor);
            MarketDataPage::Context context{*agent,
                                            executor,
                                            controller.getUIMetrics(),
                                            controller.getUserSettings(),
                                            controller.getCsvSaveDialog(),
                                            controller.getSearchDialogs(),
                                            {},
                                            {}};
            context.editWatchList = [&controller, &executor](int n) {
                // The picker gets a function rather than an agent, so the executor is asked when
                // the picker needs one.
                ApiPickerSource picker([&executor] { return executor.getAgent(); });
                PickerLocalContractSource source(picker);
                // Read at each opening, so a session that runs past a month's end passes the new
                // month.
                const std::tm today = Today();
                // std::tm counts years from 1900 and months from 0: March 2025 is held as 125 and
                // 2, and is passed as 2025 and 3.
                ContractLocalListDefineFrm editor(source, controller.getContractListSet(true), n,
                                                  controller.getUIMetrics(), today.tm_year + 1900,
                                                  today.tm_mon + 1);
                // True only when the dialog was accepted; a cancelled edit reports false to the
                // page.
                return editor.DoModal() == QDialog::Accepted;
            };
            context.showTicks = [&controller](const std::wstring& code) {
                controller.popups().showIntradayTickFrm(code);
            };
            auto* page = new MarketDataPage(std::move(context));
            // Moving the shared_ptr changes the owner but not the adapter's address, so the
            // reference the page took through the context stays valid. The holder needs no
            // variable, because its parent deletes it.
            new AgentHolder(*page, std::move(agent));
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };
    if (!pages.pages[kOptionTab])
        pages.pages[kOptionTab] = [&controller, &executor](const QRect& rect, QWidget* parent) {
            auto agent = MakeAgent(executor);
            auto* page = new LocalOptionsPage(*agent, executor, controller.getUIMetrics());
            new AgentHolder(*page, std::move(agent));
            page->CreatePage(rect, parent);
            return static_cast<QWidget*>(page);
        };
    if (!popups.priceDepth5)
        popups.priceDepth5 = [&controller, &executor]() -> std::shared_ptr<IPriceDepth5Frm> {
            auto agent = MakeAgent(executor);
            auto window = MakePopupWindow<PriceDepth5Frm>(
                *agent, executor, controller.getUIMetrics(), controller.getSearchDialogs());
            // The holder is a child of the window, so it lives as long as the window itself,
            // whoever keeps the shared_ptr returned below.
            new AgentHolder(*window, std::move(agent));
            window->Initialize();
            return window;
        };
    if (!popups.intradayTick)
        popups.intradayTick = [&controller, &executor]() -> std::shared_ptr<IIntradayTickFrm> {
            auto agent = MakeAgent(executor);
            auto window = MakePopupWindow<IntradayTickFrm>(
                *agent, executor, controller.getUIMetrics(), kTickCapacity,
                IntradayTickRules::Allocator{}, [&controller](const std::wstring& line) {
                    // Looked up when a line is written; without a logger the line is dropped.
                    if (api::IAppLogger* logger = controller.getLogger())
                        logger->infoDesc(kLogSourceMain, L"IntradayTick", line.c_str());
                });
            new AgentHolder(*window, std::move(agent));
            window->Initialize();
            return window;
        };
}

}  // namespace dorvane::vexa::frontend
