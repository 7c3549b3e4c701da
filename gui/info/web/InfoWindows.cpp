/*
 * Connects the information pages to the rest of the program by registering functions that make
 * tabs and popup windows. InstallInfoWindows sets the log sink and the browser engine, then fills
 * the empty maker slots; no page is built until a maker is called. Tab makers return the page
 * widget itself, while the contract-information maker returns a shared wrapper,
 * ContractInfoWindow, which owns a parentless window and turns the controller's calls into Qt
 * calls.
 */
#include "gui/info/web/InfoWindows.h"

#include <QPointer>
#include <memory>

#include "gui/common/AgentExecutor.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/info/ChartPage.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/info/MessagePage.h"
#include "gui/info/NewsPage.h"
#include "gui/info/web/WebEngineModule.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "gui/services/windowkit/PopupWindows.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr wchar_t kLogSourceInfo[] = L"INFO";

// A contract-information window as the controller holds it. The window may be inside its own
// close handler when the controller lets it go, so it is deleted from the event loop.
class ContractInfoWindow final : public IContractInfoViewFrm {
public:
    // Handle and code are copied, so both can still be asked for after the window is gone. The
    // code must already be set in `window`.
    explicit ContractInfoWindow(ContractInfoViewFrm* window) : window_(window) {
        handle_ = window->handle();
        code_ = window->GetContractCode();
    }
    ~ContractInfoWindow() override { DestroyWindow(); }

    WindowHandle GetSafeHwnd() const override { return handle_; }
    void ShowWindow(int command) override {
        if (!window_) return;
        if (command == kSwHide)
            window_->hide();
        else
            window_->show();
    }
    void BringWindowToTop() override {
        if (!window_) return;
        window_->raise();
        window_->activateWindow();
    }
    WindowRect GetWindowRect() const override {
        if (!window_) return {};
        const QRect r = window_kit::SavedFrameRect(*window_);
        // Right and bottom are exclusive here. QRect::right() would be one less: left 100 and
        // width 300 give 400, not 399.
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    void MoveWindow(int left, int top) override {
        if (window_) window_->move(left, top);
    }
    // Runs from the destructor as well, so a second call must do nothing; clearing window_ sees to
    // that. Hiding comes first because the deletion waits for the event loop.
    void DestroyWindow() override {
        if (!window_) return;
        window_->hide();
        window_->deleteLater();
        window_ = nullptr;
    }
    std::wstring GetContractCode() const override { return code_; }

private:
    QPointer<ContractInfoViewFrm> window_;
    WindowHandle handle_ = kNoWindow;
    std::wstring code_;
};

}  // namespace

void InstallInfoWindows(TabPageMakers& pages, PopupWindowMakers& popups,
                        ApplicationController& controller, AgentExecutor& executor) {
    SetInfoLogSink([&controller](const std::wstring& function, const std::wstring& text) {
        // The logger is fetched anew for each line, and a line is dropped while there is none.
        if (api::IAppLogger* logger = controller.getLogger())
            logger->infoDesc(kLogSourceInfo, function.c_str(), text.c_str());
    });
    SetBrowserEngine(&ModuleWebEngine());

    if (!pages.pages[kChartTab])
        pages.pages[kChartTab] = [](const QRect& rect, QWidget* parent) -> QWidget* {
            auto* page = new ChartPage;
            page->CreatePage(rect, parent);
            return page;
        };
    if (!pages.pages[kMessageTab])
        pages.pages[kMessageTab] = [&controller, &executor](const QRect& rect,
                                                            QWidget* parent) -> QWidget* {
            auto* page = new MessagePage(executor.getAgent(), controller.createDialogFont());
            page->CreatePage(rect, parent);
            return page;
        };
    if (!pages.pages[kNewsTab])
        pages.pages[kNewsTab] = [&executor](const QRect& rect, QWidget* parent) -> QWidget* {
            auto* page = new NewsPage(executor);
            page->CreatePage(rect, parent);
            // NewsPage creates its browser on a message to this handle, so the handle is attached
            // to the widget that the caller receives.
            SetPageHandle(*page, page->handle());
            return page;
        };
    if (!popups.contractInfo)
        popups.contractInfo =
            [&executor](const ContractInfoPage& page) -> std::shared_ptr<IContractInfoViewFrm> {
            auto* window = new ContractInfoViewFrm(executor);
            window->CreateModeless(nullptr, page.title, page.contractCode, page.address,
                                   page.dataFolder);
            // Wrapped only after CreateModeless, which sets the contract code the wrapper copies;
            // wrapped earlier, it would keep an empty code.
            return std::make_shared<ContractInfoWindow>(window);
        };
}

}  // namespace dorvane::vexa::frontend
