/*
 * Makes, shows, reuses, saves and ends the program's secondary windows through the maker functions
 * in makers_. A maker that is not set or returns null means the request quietly does nothing or
 * reports failure. Some kinds exist once, kept in a single pointer; others live in lists, some of
 * them bounded. Depth windows and order tickets stay in their list after closing and are handed
 * out again, while other listed kinds are taken out and destroyed when their closed notice comes
 * with a window handle. restoreWindows rebuilds the saved layout, and saveLayout writes it and
 * empties most of the holders it reads.
 */
#include "gui/controller/PopupWindowManager.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "gui/common/DesktopServices.h"
#include "gui/common/Folders.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/services/dialogs/BrowserData.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {
namespace {

// An unset maker counts as a kind of window that cannot be made, so callers need one null test for
// both cases.
template <typename W>
std::shared_ptr<W> Make(const std::function<std::shared_ptr<W>()>& maker) {
    return maker ? maker() : nullptr;
}

// The key that matches an order to its open notice or OCO window. A null order gives an empty key.
std::wstring OrderKey(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    return order ? TextOrEmpty(order->getOrderNumber()) : std::wstring();
}

// The window of `holder` with that handle leaves the holder before it is destroyed, so a
// closed notice that the destruction raises again finds nothing.
template <typename W>
std::shared_ptr<W> TakeByHandle(std::list<std::shared_ptr<W>>& holder, WindowHandle window) {
    // Erasing inside the loop is fine because the method returns at once and never uses the
    // iterator again.
    for (auto it = holder.begin(); it != holder.end(); ++it) {
        if (*it && (*it)->GetSafeHwnd() == window) {
            std::shared_ptr<W> taken = std::move(*it);
            holder.erase(it);
            return taken;
        }
    }
    return nullptr;
}

// A handle that no window of the holder has is ignored, so a second closed notice for the same
// window does no harm.
template <typename W>
void DropByHandle(std::list<std::shared_ptr<W>>& holder, WindowHandle window) {
    if (auto taken = TakeByHandle(holder, window)) taken->DestroyWindow();
}

void ShowOnTop(PopupWindow& window) {
    window.ShowWindow(kSwShowNormal);
    window.BringWindowToTop();
}

// A new window of a kind with a bound, kept in `holder` and not shown yet.
template <typename W>
std::shared_ptr<W> MakeBounded(std::list<std::shared_ptr<W>>& holder, std::size_t bound,
                               const std::function<std::shared_ptr<W>()>& maker) {
    // A full holder and a failed maker both give null without a message. Callers that want to tell
    // the user about the bound test it themselves first.
    if (holder.size() >= bound) return nullptr;
    auto window = Make(maker);
    if (window) holder.push_back(window);
    return window;
}

// The cascade: from the corner of `anchor`, step until no open window of the kind stands
// exactly there.
template <typename Windows, typename IsOpen>
WindowRect NextCascade(const WindowRect& anchor, const Windows& windows, IsOpen isOpen) {
    // The corner steps before the first test, so the anchor's own corner is never returned. With
    // an anchor at (100, 50) and a step of, say, 20, the first try is (120, 70); if an open window
    // stands exactly there, the next is (140, 90).
    WindowRect position{anchor.left, anchor.top, anchor.left, anchor.top};
    for (;;) {
        position.left += kCascadeStep;
        position.top += kCascadeStep;
        bool taken = false;
        // The whole list is searched again after every step, as the windows are in no order of
        // position. The loop ends because the corner only moves forward and each window can block
        // just one of its positions.
        for (const auto& window : windows) {
            if (!window || !isOpen(*window)) continue;
            const WindowRect rect = window->GetWindowRect();
            if (rect.left == position.left && rect.top == position.top) {
                taken = true;
                break;
            }
        }
        if (!taken) break;
    }
    // Only the corner is meant: the result has no width or height, and callers pass just left and
    // top to MoveWindow.
    position.right = position.left;
    position.bottom = position.top;
    return position;
}

}  // namespace

PopupWindowManager::PopupWindowManager(UserSettings& settings) : settings_(settings) {}

// Every window still held ends here, while the event bridge its handle belongs to exists; the
// window objects themselves are deleted later.
PopupWindowManager::~PopupWindowManager() {
    // All windows are collected and the holders emptied before the first DestroyWindow, so a
    // closed notice raised on the way finds nothing. The vector keeps the objects alive until the
    // end of the destructor.
    std::vector<std::shared_ptr<PopupWindow>> windows;
    const auto take = [&windows](auto& holder) {
        for (const auto& window : holder)
            if (window) windows.push_back(window);
        holder.clear();
    };
    const auto takeOne = [&windows](auto& window) {
        if (window) windows.push_back(window);
        window.reset();
    };
    take(depthWindows_);
    take(orderTickets_);
    take(doneNotices_);
    take(ocoWizards_);
    take(donePositionWindows_);
    take(contractInfoWindows_);
    // The map shares its windows with contractInfoWindows_, so it is only cleared; the list has
    // already handed them over.
    contractInfoByCode_.clear();
    take(watchDogWindows_);
    take(accumTradeWindows_);
    take(fastTradeWindows_);
    takeOne(amendWindow_);
    takeOne(startupDoneNotice_);
    takeOne(doneOrderView_);
    takeOne(navigator_);
    takeOne(marginTable_);
    takeOne(marginCalculator_);
    takeOne(approvalWizard_);
    takeOne(intradayTick_);
    takeOne(marginCallList_);
    takeOne(quickTrade_);
    // The startup notice is held both in doneNotices_ and in startupDoneNotice_, so it can be
    // collected twice. The set of raw pointers makes sure that each window is destroyed once.
    std::set<PopupWindow*> ended;
    for (const auto& window : windows)
        if (ended.insert(window.get()).second) window->DestroyWindow();
}

// Without a main view this is a default rectangle, and the cascades start from its corner.
WindowRect PopupWindowManager::mainViewRect() const {
    return mainView_ ? mainView_->GetWindowRect() : WindowRect{};
}

// Can be called again: each window is made only while its pointer is empty, so a maker that failed
// before gets another try.
void PopupWindowManager::createStartupWindows() {
    if (!doneOrderView_) doneOrderView_ = Make(makers_.localDoneOrderView);
    if (!startupDoneNotice_) {
        startupDoneNotice_ = Make(makers_.orderDoneWizard);
        if (startupDoneNotice_) {
            startupDoneNotice_->MarkPersistent();
            // The startup notice joins the list too, so that searches by order or by handle and
            // the placing of new notices take it into account.
            doneNotices_.push_back(startupDoneNotice_);
        }
    }
}

// ---- depth windows and order tickets

bool PopupWindowManager::showPriceDepth5Frm(std::shared_ptr<IPriceDepth5Frm>& out) {
    // The first window whose Reopen() succeeds is handed out again and moved only if it asks for a
    // place. On failure `out` is left as it was.
    for (const auto& window : depthWindows_) {
        if (!window->Reopen()) continue;
        if (window->NeedsPlacement()) {
            const WindowRect position = nextPriceDepthPosition();
            window->MoveWindow(position.left, position.top);
        }
        out = window;
        return true;
    }
    // Closed depth windows stay in the list, so the bound counts them too. It is reached only when
    // none of them could be reopened.
    if (depthWindows_.size() >= kMaxPriceDepthWindows) {
        ShowMessage(LoadLocalizedString(kTextMaxPriceDepthWindows));
        return false;
    }
    auto window = Make(makers_.priceDepth5);
    if (!window) return false;
    // The same call as on the reuse path, but its result is not needed. A new window is neither
    // placed nor brought to the top here; that is left to the caller, as restoreWindows does.
    window->Reopen();
    depthWindows_.push_back(window);
    out = std::move(window);
    return true;
}

// Works like showPriceDepth5Frm, but a ticket is free for reuse when TakeClosedFlag() returns
// true. A ticket still in use is passed over, and `out` changes only on success.
bool PopupWindowManager::showOrderPlaceFrm(std::shared_ptr<IOrderPlaceFrm>& out) {
    for (const auto& window : orderTickets_) {
        if (!window->TakeClosedFlag()) continue;
        if (window->NeedsPlacement()) {
            const WindowRect position = nextOrderPlacePosition();
            window->MoveWindow(position.left, position.top);
        }
        out = window;
        return true;
    }
    if (orderTickets_.size() >= kMaxOrderTickets) {
        ShowMessage(LoadLocalizedString(kTextMaxOrderTickets));
        return false;
    }
    auto window = Make(makers_.orderPlace);
    if (!window) return false;
    // The flag is taken from the new ticket as well, so that the next call does not find it set
    // and hand out a ticket already in use.
    window->TakeClosedFlag();
    orderTickets_.push_back(window);
    out = std::move(window);
    return true;
}

// Closed windows are still in the list but do not occupy a place in the cascade, so their corners
// can be used again.
WindowRect PopupWindowManager::nextPriceDepthPosition() const {
    return NextCascade(mainViewRect(), depthWindows_,
                       [](const IPriceDepth5Frm& w) { return !w.IsClosed(); });
}

WindowRect PopupWindowManager::nextOrderPlacePosition() const {
    return NextCascade(mainViewRect(), orderTickets_,
                       [](const IOrderPlaceFrm& w) { return !w.IsClosed(); });
}

// ---- trade windows

bool PopupWindowManager::showFastTradeFrm() {
    // The bound is tested here although openFastTradeFrm tests it again: that one fails silently,
    // and the user is to be told why no window opens.
    if (fastTradeWindows_.size() >= kMaxFastTradeWindows) {
        ShowMessage(LoadLocalizedString(kTextMaxFastTradeWindows));
        return false;
    }
    std::shared_ptr<IFastTradeFrm> window;
    return openFastTradeFrm(window);
}

bool PopupWindowManager::showAccumTradeFrm() {
    if (accumTradeWindows_.size() >= kMaxAccumTradeWindows) {
        ShowMessage(LoadLocalizedString(kTextMaxAccumTradeWindows));
        return false;
    }
    std::shared_ptr<IAccumTradeFrm> window;
    return openAccumTradeFrm(window);
}

// For callers that need the window itself. At the bound it returns false without a message and
// leaves `out` alone.
bool PopupWindowManager::openFastTradeFrm(std::shared_ptr<IFastTradeFrm>& out) {
    auto window = MakeBounded(fastTradeWindows_, kMaxFastTradeWindows, makers_.fastTrade);
    if (!window) return false;
    ShowOnTop(*window);
    out = std::move(window);
    return true;
}

bool PopupWindowManager::openAccumTradeFrm(std::shared_ptr<IAccumTradeFrm>& out) {
    auto window = MakeBounded(accumTradeWindows_, kMaxAccumTradeWindows, makers_.accumTrade);
    if (!window) return false;
    ShowOnTop(*window);
    out = std::move(window);
    return true;
}

// One window, made on first use. onQuickTradeClosed empties the pointer, so opening it after a
// close makes a new one.
void PopupWindowManager::showQuickTradeFrm() {
    if (!quickTrade_) quickTrade_ = Make(makers_.quickTrade);
    if (quickTrade_) ShowOnTop(*quickTrade_);
}

// ---- single windows

void PopupWindowManager::showMarginTableFrm() {
    if (!marginTable_) marginTable_ = Make(makers_.marginTable);
    if (!marginTable_) return;
    // saveLayout records the place of a margin window only while IsClosed() is false, so the flag
    // has to be reset each time the kept window is opened again.
    marginTable_->ResetClosedFlag();
    marginTable_->ShowWindow(kSwShow);
    marginTable_->BringWindowToTop();  // also when it was open behind others
}

void PopupWindowManager::showMarginCalculatorFrm() {
    if (!marginCalculator_) marginCalculator_ = Make(makers_.marginCalculator);
    if (!marginCalculator_) return;
    // Each opening starts the kept calculator afresh, before it becomes visible.
    marginCalculator_->Reset();
    marginCalculator_->ResetClosedFlag();
    marginCalculator_->ShowWindow(kSwShow);
    marginCalculator_->BringWindowToTop();
}

void PopupWindowManager::showMarginCallListFrm() {
    if (!marginCallList_) marginCallList_ = Make(makers_.marginCallList);
    if (!marginCallList_) return;
    marginCallList_->ShowWindow(kSwShow);
    marginCallList_->BringWindowToTop();
}

void PopupWindowManager::showLocalDoneOrderViewFrm() {
    // Made only by createStartupWindows; until that has succeeded, this call does nothing.
    if (!doneOrderView_) return;
    doneOrderView_->ShowWindow(kSwShow);  // as it stands: a maximised list stays so
    doneOrderView_->BringWindowToTop();
}

void PopupWindowManager::showNavigatorFrm(bool show) {
    // The wish is noted before the window is looked for, so repositionNavigatorFrm follows it even
    // when no navigator could be made yet.
    navigatorShown_ = show;
    if (!navigator_) navigator_ = Make(makers_.navigator);
    if (!navigator_) return;
    if (!show) {
        navigator_->ShowWindow(kSwHide);
        return;
    }
    // Without a main view the navigator is shown where it stands.
    if (mainView_) {
        const WindowRect button = mainView_->GetControlRect(kQuickOpenButton);
        const WindowRect own = navigator_->GetWindowRect();
        // Centres the navigator under the quick-open button. With the button from 200 to 240 and a
        // navigator 100 wide, the middle is 220 and x becomes 220 - 50 = 170.
        const int x = (button.left + button.right) / 2 - (own.right - own.left) / 2;
        navigator_->MoveWindow(x, button.bottom + 5);
    }
    navigator_->ShowWindow(kSwShowNormal);
}

// Repeats the placement under the button for a navigator that is meant to be shown; a hidden one
// stays hidden.
void PopupWindowManager::repositionNavigatorFrm() {
    if (navigatorShown_) showNavigatorFrm(true);
}

// ---- windows working on one order

void PopupWindowManager::showOrderAmendFrm(bool local,
                                           const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                           std::uint8_t mode) {
    // The right tested is that of the order's market, chosen by `local`. Without it nothing opens
    // and no message is given.
    if (!(local ? rights_.localTrading : rights_.foreignTrading)) return;
    if (!amendWindow_) amendWindow_ = Make(makers_.orderAmend);
    if (!amendWindow_) return;
    // One amend window serves all orders, so a call while it is open replaces the order it was
    // showing.
    amendWindow_->SetOrderDetail(order, mode);
    ShowOnTop(*amendWindow_);
}

void PopupWindowManager::showLocalOrderApprovalWizardFrm(
    const qmx::ZqSharedPtrT<api::IOrderDetail>& order, std::uint8_t mode) {
    // Approval exists for local orders only, so this checks the local right alone.
    if (!rights_.localTrading) return;
    if (!approvalWizard_) approvalWizard_ = Make(makers_.approvalWizard);
    if (!approvalWizard_) return;
    approvalWizard_->SetOrderDetail(order, mode);
    ShowOnTop(*approvalWizard_);
}

// With `perOrder`, the order's open notice is used again or a new one is made. Otherwise only the
// startup notice is used, and with `sameOrderOnly` just when it already shows this order. False
// means no notice took the order; true does not promise that it is on the screen yet.
bool PopupWindowManager::showOrderDoneWizardFrm(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                                bool perOrder, bool sameOrderOnly) {
    const std::wstring key = OrderKey(order);
    std::shared_ptr<IOrderDoneWizardFrm> notice;
    if (perOrder) {
        // The startup notice is in this list as well, so it is the one used when it already shows
        // the order.
        for (const auto& open : doneNotices_) {
            if (open->IsSameOrder(key)) {
                notice = open;
                break;
            }
        }
        if (!notice) {
            notice = Make(makers_.orderDoneWizard);
            if (notice) doneNotices_.push_back(notice);
        }
    } else if (startupDoneNotice_ && (startupDoneNotice_->IsSameOrder(key) || !sameOrderOnly)) {
        notice = startupDoneNotice_;
    }
    if (!notice) return false;
    notice->ShowOrder(order);
    // Behind the idle prompt or lock, an open question, or boxes still waiting after them: shown
    // in its turn among them, apart from the notices on the screen then.
    if (window_kit::WindowsWaitTheirTurn()) notice->ShowWindow(kSwHide);
    // The callback may run after this method has returned. It therefore holds the notice weakly,
    // and tests `alive_` because it uses `this`: if the notice or the manager has gone by then, it
    // does nothing.
    window_kit::ShowInTurn(notice.get(),
                           [this, alive = std::weak_ptr(alive_), weak = std::weak_ptr(notice)] {
                               const auto shown = weak.lock();
                               if (!shown || alive.expired()) return;
                               // A notice already on the screen keeps its place; only one about to
                               // appear is moved.
                               if (!shown->IsShown()) placeApartFromShownNotices(*shown);
                               // The show command is read when the notice's turn comes, so a
                               // change through setPopupShowCommand also reaches notices still
                               // waiting.
                               shown->ShowWindow(popupShowCommand_);
                           });
    return true;
}

void PopupWindowManager::setPopupShowCommand(int command) {
    popupShowCommand_ = command;
}

void PopupWindowManager::placeApartFromShownNotices(IOrderDoneWizardFrm& notice) {
    const auto shown = [&notice](const IOrderDoneWizardFrm& other) {
        return &other != &notice && other.IsShown();
    };
    const auto first = std::find_if(doneNotices_.begin(), doneNotices_.end(),
                                    [&shown](const auto& other) { return other && shown(*other); });
    // With no other notice on the screen there is nothing to avoid, and the notice stays where it
    // is.
    if (first == doneNotices_.end()) return;
    // A notice never hides another: it opens a cascade step past every one on the screen.
    const WindowRect position = NextCascade((*first)->GetWindowRect(), doneNotices_, shown);
    notice.MoveWindow(position.left, position.top);
}

// At most one notice gets the result: the startup notice if it shows the order, otherwise the
// first match in the list. A result for an order that no notice shows is dropped.
void PopupWindowManager::routeSmsResult(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                        const std::wstring& text, bool success) {
    if (doneNotices_.empty()) return;
    const std::wstring key = OrderKey(order);
    if (startupDoneNotice_ && startupDoneNotice_->IsSameOrder(key)) {
        startupDoneNotice_->OnSmsSent(text, success);
        return;
    }
    for (const auto& notice : doneNotices_) {
        if (notice->IsSameOrder(key)) {
            notice->OnSmsSent(text, success);
            return;
        }
    }
}

// With `lookupOnly`, `out` is the order's open window or null, and nothing is made or changed.
// Otherwise a missing window is made, and `out` is null only if that fails. The window is not
// shown here.
void PopupWindowManager::showOrderOCOWizardFrm(std::shared_ptr<IOrderOCOWizardFrm>& out,
                                               const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                                               bool lookupOnly) {
    const std::wstring key = OrderKey(order);
    std::shared_ptr<IOrderOCOWizardFrm> dialog;
    for (const auto& open : ocoWizards_) {
        if (open->IsSameOrder(key)) {
            dialog = open;
            break;
        }
    }
    if (lookupOnly) {
        out = std::move(dialog);
        return;
    }
    if (!dialog) {
        dialog = Make(makers_.orderOCOWizard);
        if (!dialog) {
            out.reset();
            return;
        }
        ocoWizards_.push_back(dialog);
    }
    // Also done for a window found open, so it gets the order's current details.
    dialog->SetOrderDetail(order, 0);
    out = std::move(dialog);
}

// Every call makes a new window, even for an order that already has one. It is listed so that its
// closed notice can find it, and the caller gets it in `out`, or null if none was made.
void PopupWindowManager::showOrderDonePositionFrm(
    std::shared_ptr<IOrderDonePositionFrm>& out,
    const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
    out = Make(makers_.orderDonePosition);
    if (!out) return;
    out->StartQuery(order);
    donePositionWindows_.push_back(out);
}

// ---- information windows

void PopupWindowManager::showContractInfoViewFrm(
    const qmx::ZqSharedPtrT<api::IContract>& contract) {
    if (!contract) return;
    const std::wstring code = TextOrEmpty(contract->getCode());
    // One window per contract code: a second request only raises the one already open.
    if (auto open = contractInfoByCode_.find(code); open != contractInfoByCode_.end()) {
        open->second->BringWindowToTop();
        return;
    }
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    // A result other than 0 is a failure. std::addressof yields the smart pointer's real address
    // even where its type overloads the & operator.
    if (contract->getCommodity(std::addressof(commodity)) != 0 || !commodity) return;
    const auto pageId = commodity->getContractInfoValue();
    if (!pageId.HasValue()) return;
    // The page is shown inside the program: only a web site of our own setting leads there.
    if (!IsWebAddress(contractInfoSite_) || !makers_.contractInfo) return;

    ContractInfoPage page;
    page.contractCode = code;
    page.dataFolder = BrowserDataFolder();
    // Site, language path and page number are joined without separators, so the configured parts
    // must bring their own slashes. Every language other than English gets the Chinese path.
    page.address =
        contractInfoSite_ +
        (GetLanguage() != kLanguageEnglish ? kContractInfoPathChinese : kContractInfoPathEnglish) +
        std::to_wstring(pageId.value);
    page.title = TextOrEmpty(commodity->getName(GetLanguage()));
    auto window = makers_.contractInfo(page);
    if (!window) return;
    // The list finds the window by handle, the map by code. Both must change together, as
    // onContractInfoClosed does; an entry left in the map would keep the contract from opening
    // again.
    contractInfoWindows_.push_back(window);
    contractInfoByCode_[code] = window;
    window->ShowWindow(kSwShowNormal);
}

bool PopupWindowManager::showIntradayTickFrm(const std::wstring& code) {
    // Without the setting that records transaction ticks the window is not opened at all, and
    // false tells the caller so.
    if (!settings_.getRecordTransactionTicks()) return false;
    if (code.empty() || code == kNoTickCode) return false;
    if (!intradayTick_) intradayTick_ = Make(makers_.intradayTick);
    // When the contract is refused, the window just made is kept unshown for the next call; one
    // already open is not raised.
    if (!intradayTick_ || !intradayTick_->SelectContract(code)) return false;
    ShowOnTop(*intradayTick_);
    return true;
}

void PopupWindowManager::showWatchDogFrm(bool flag,
                                         const qmx::ZqSharedPtrT<api::IMarginCallDetail>& record) {
    // The record is offered to each window in turn, and the first whose SetMarginCall returns true
    // keeps it. A new window is made only when all have declined.
    for (const auto& window : watchDogWindows_) {
        if (window->SetMarginCall(flag, record)) {
            window->BringWindowToTop();
            return;
        }
    }
    auto window = Make(makers_.watchDog);
    if (!window) return;
    window->SetMarginCall(flag, record);
    watchDogWindows_.push_back(window);
    window->ShowWindow(kSwShowNormal);
}

// ---- tickets follow the main panel

void PopupWindowManager::setContractOnTickets(const std::wstring& code) {
    // Closed tickets wait in the list for reuse and must not follow the main panel.
    for (const auto& ticket : orderTickets_)
        if (!ticket->IsClosed()) ticket->SetContract(code);
}

// An empty price is passed on as it is, so each open ticket decides what it means.
void PopupWindowManager::setPriceOnTickets(std::optional<double> price) {
    for (const auto& ticket : orderTickets_)
        if (!ticket->IsClosed()) ticket->SetPrice(price);
}

// ---- closed windows

void PopupWindowManager::onDoneWizardClosed(WindowHandle window) {
    DropByHandle(doneNotices_, window);
}

void PopupWindowManager::onOCOWizardClosed(WindowHandle window) {
    DropByHandle(ocoWizards_, window);
}

void PopupWindowManager::onDonePositionClosed(WindowHandle window) {
    DropByHandle(donePositionWindows_, window);
}

void PopupWindowManager::onContractInfoClosed(WindowHandle window) {
    auto taken = TakeByHandle(contractInfoWindows_, window);
    if (!taken) return;
    // The code the window reports must equal the key it was stored under, which is the
    // contractCode given to its maker. The entry is removed before the window is destroyed.
    contractInfoByCode_.erase(taken->GetContractCode());
    taken->DestroyWindow();
}

void PopupWindowManager::onWatchDogClosed(WindowHandle window) {
    DropByHandle(watchDogWindows_, window);
}

void PopupWindowManager::onAccumTradeClosed(WindowHandle window) {
    DropByHandle(accumTradeWindows_, window);
}

void PopupWindowManager::onFastTradeClosed(WindowHandle window) {
    DropByHandle(fastTradeWindows_, window);
}

void PopupWindowManager::onQuickTradeClosed(WindowHandle window) {
    // A late notice from an earlier quick trade window has another handle and must not end the
    // present one.
    if (!quickTrade_ || quickTrade_->GetSafeHwnd() != window) return;
    std::shared_ptr<IQuickTradeFrm> taken = std::move(quickTrade_);
    quickTrade_.reset();
    taken->DestroyWindow();
}

// ---- start and exit

void PopupWindowManager::restoreWindows() {
    WindowLayout& layout = settings_.getWindowLayout();
    SavedWindowRecord record;
    // A slot without a record is skipped, as is one for which no window can be had. The layout is
    // applied before the window is shown on top.
    for (int i = 0; i < WindowLayout::kPriceDepthSlots; ++i) {
        std::shared_ptr<IPriceDepth5Frm> window;
        if (!layout.getPriceDepthRecord(i, record) || !showPriceDepth5Frm(window)) continue;
        window->RestoreLayout(record);
        ShowOnTop(*window);
    }
    for (int i = 0; i < WindowLayout::kFastTradeSlots; ++i) {
        if (!layout.getFastTradeRecord(i, record)) continue;
        // Placed before it is first shown, as the window manager then frames it there.
        auto window = MakeBounded(fastTradeWindows_, kMaxFastTradeWindows, makers_.fastTrade);
        if (!window) continue;
        window->RestoreLayout(record);
        ShowOnTop(*window);
    }
    for (int i = 0; i < WindowLayout::kAccumTradeSlots; ++i) {
        if (!layout.getAccumTradeRecord(i, record)) continue;
        // Placed before it is first shown, as the window manager then frames it there.
        auto window = MakeBounded(accumTradeWindows_, kMaxAccumTradeWindows, makers_.accumTrade);
        if (!window) continue;
        window->RestoreLayout(record);
        ShowOnTop(*window);
    }
    for (int i = 0; i < WindowLayout::kPlaceOrderSlots; ++i) {
        std::shared_ptr<IOrderPlaceFrm> window;
        if (!layout.getPlaceOrderRecord(i, record) || !showOrderPlaceFrm(window)) continue;
        window->SetLayout(record);
        ShowOnTop(*window);
    }
    // The two margin windows and the quick trade window are put into their pointers without a look
    // at what those held, so call this before any of them has been opened.
    if (layout.getMarginTableRecord(record)) {
        if (auto window = Make(makers_.marginTable)) {
            marginTable_ = window;
            window->MoveToSavedPosition(record);
            window->ResetClosedFlag();
            ShowOnTop(*window);
        }
    }
    if (layout.getMarginCalculatorRecord(record)) {
        if (auto window = Make(makers_.marginCalculator)) {
            marginCalculator_ = window;
            window->MoveToSavedPosition(record);
            window->ResetClosedFlag();
            ShowOnTop(*window);
        }
    }
    if (layout.getQuickTradeRecord(record)) {
        if (auto window = Make(makers_.quickTrade)) {
            quickTrade_ = window;
            window->RestoreLayout(record);
            ShowOnTop(*window);
        }
    }
}

void PopupWindowManager::saveLayout(WindowLayout& layout) {
    // Each holder is emptied before its windows go, so a closed notice raised on the way finds
    // nothing to drop.
    int i = 0;
    const auto depthWindows = std::exchange(depthWindows_, {});
    for (const auto& window : depthWindows) {
        // A slot is the window's position in the list, and closed windows count. With three
        // windows of which the second is closed, slots 0 and 2 are written and slot 1 is cleared.
        if (window->IsClosed()) {
            layout.clearPriceDepthRecord(i);
        } else {
            SavedWindowRecord record;
            // The layout is read first, while the window still exists; Shutdown and DestroyWindow
            // follow.
            window->GetLayout(record);
            layout.setPriceDepthRecord(i, record);
        }
        ++i;
        window->Shutdown();
        window->DestroyWindow();
    }

    i = 0;
    const auto orderTickets = std::exchange(orderTickets_, {});
    for (const auto& window : orderTickets) {
        if (window->IsClosed()) {
            layout.clearPlaceOrderRecord(i);
        } else {
            SavedWindowRecord record;
            window->GetLayout(record);
            layout.setPlaceOrderRecord(i, record);
        }
        ++i;
        window->Shutdown();
        window->DestroyWindow();
    }

    // A missing or closed margin window gives a default record, which is stored all the same and
    // so replaces the place saved earlier. These windows are only read here; the destructor ends
    // them.
    auto marginRecord = [](const std::shared_ptr<IMarginWindowFrm>& window) {
        SavedWindowRecord record;
        if (window && !window->IsClosed()) {
            record.rect = window->GetWindowRect();
            record.valid = true;
        }
        return record;
    };
    layout.setMarginTableRecord(marginRecord(marginTable_));
    layout.setMarginCalculatorRecord(marginRecord(marginCalculator_));

    SavedWindowRecord quick;
    if (quickTrade_) {
        std::shared_ptr<IQuickTradeFrm> window = std::move(quickTrade_);
        quickTrade_.reset();
        window->GetLayout(quick);
        window->Shutdown();
        window->DestroyWindow();
    }
    // Written even without a quick trade window: the default record then replaces the saved one.
    layout.setQuickTradeRecord(quick);

    i = 0;
    const auto fastTradeWindows = std::exchange(fastTradeWindows_, {});
    for (const auto& window : fastTradeWindows) {
        SavedWindowRecord record;
        window->GetLayout(record);
        layout.setFastTradeRecord(i++, record);
        window->Shutdown();
        window->DestroyWindow();
    }
    // Closed fast trade windows have left the list, so the open ones fill the slots from 0 without
    // gaps. With two open, slots 0 and 1 are written and the rest cleared, or windows closed since
    // the last save would come back at the next start.
    for (; i < WindowLayout::kFastTradeSlots; ++i) layout.clearFastTradeRecord(i);

    i = 0;
    const auto accumTradeWindows = std::exchange(accumTradeWindows_, {});
    for (const auto& window : accumTradeWindows) {
        SavedWindowRecord record;
        window->GetLayout(record);
        layout.setAccumTradeRecord(i++, record);
        window->Shutdown();
        window->DestroyWindow();
    }
    // As for the fast trade windows, the slots after the last open window are cleared.
    for (; i < WindowLayout::kAccumTradeSlots; ++i) layout.clearAccumTradeRecord(i);
}

}  // namespace dorvane::vexa::frontend
