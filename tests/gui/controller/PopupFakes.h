#pragma once
// Stand-in popup windows for the controller's tests: each records what the controller asked of
// it; makers hand them out and keep them for the test to look at.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/services/windowkit/PopupWindows.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// A fake as the interface pointer the code under test takes.
template <typename I, typename T>
qmx::ZqSharedPtrT<I> As(const qmx::ZqSharedPtrT<T>& object) {
    return qmx::ZqSharedPtrT<I>(object.Get());
}

template <typename Base>
class FakePopup : public Base {
public:
    FakePopup() : handle(NextHandle()) {}
    WindowHandle handle;
    // The cascade tests rely on this 200 wide default to check that a move keeps the size.
    WindowRect rect{0, 0, 200, 100};
    std::vector<int> shows;
    int onTop = 0;
    int destroyed = 0;
    // Runs inside DestroyWindow (a window that reports its own closing on the way).
    std::function<void()> onDestroy;

    WindowHandle GetSafeHwnd() const override { return handle; }
    void ShowWindow(int command) override { shows.push_back(command); }
    void BringWindowToTop() override { ++onTop; }
    WindowRect GetWindowRect() const override { return rect; }
    void MoveWindow(int left, int top) override {
        // The right side reads the old rectangle before the assignment, so the size is kept: {0,
        // 0, 200, 100} moved to (115, 215) becomes {115, 215, 315, 315}.
        rect = WindowRect{left, top, left + rect.right - rect.left, top + rect.bottom - rect.top};
    }
    void DestroyWindow() override {
        // Counted before the callback, so a second destroy started from inside it shows up as 2.
        ++destroyed;
        if (onDestroy) onDestroy();
    }
    // Gives -1 for a window that was never shown, which keeps that apart from one that was hidden.
    int lastShow() const { return shows.empty() ? -1 : shows.back(); }

private:
    static WindowHandle NextHandle() {
        // Each Base has its own counter, so handles are unique only within one kind: the first
        // depth window and the first fast trade window both get 1001. The counter runs on from
        // test to test, so tests read the handle from the window.
        static WindowHandle next = 1000;
        return ++next;
    }
};

// Depth windows and tickets: closing hides and sets the closed flag.
template <typename Base>
class FakeReusable : public FakePopup<Base> {
public:
    bool closed = true;  // until opened
    bool needsPlacement = true;
    int shutdowns = 0;
    std::optional<SavedWindowRecord> applied;
    SavedWindowRecord layout;  // what GetLayout gives
    // Plays the user closing the window: only the flag changes, and the controller is not told.
    void Close() { closed = true; }
    bool NeedsPlacement() const override { return needsPlacement; }
    bool IsClosed() const override { return closed; }
    void Shutdown() override {
        ++shutdowns;
        closed = true;
    }
    void GetLayout(SavedWindowRecord& record) const override { record = layout; }

protected:
    // Reads and clears the flag in one go. A closed window answers true and is open from then on;
    // an open one answers false and stays as it is.
    bool TakeClosed() {
        const bool was = closed;
        closed = false;
        return was;
    }
    void Apply(const SavedWindowRecord& record) {
        applied = record;
        // A window with a saved place must not be cascaded when it is opened again.
        needsPlacement = false;
        // Only the corner of the record is used, so the fake keeps its own width and height
        // whatever the record says.
        this->MoveWindow(record.rect.left, record.rect.top);
    }
};

class FakeDepth final : public FakeReusable<IPriceDepth5Frm> {
public:
    bool Reopen() override { return TakeClosed(); }
    void RestoreLayout(const SavedWindowRecord& record) override { Apply(record); }
};

class FakeTicket final : public FakeReusable<IOrderPlaceFrm> {
public:
    std::vector<std::wstring> contracts;
    // A cleared price is stored too, as an empty entry, so the size counts the calls.
    std::vector<std::optional<double>> prices;
    bool TakeClosedFlag() override { return TakeClosed(); }
    void SetLayout(const SavedWindowRecord& record) override { Apply(record); }
    void SetContract(const std::wstring& code) override { contracts.push_back(code); }
    void SetPrice(std::optional<double> price) override { prices.push_back(price); }
};

template <typename Base>
class FakeTrade final : public FakePopup<Base> {
public:
    SavedWindowRecord layout;
    // Only keeps the record and does not move the window, so tests check this field and not the
    // rectangle.
    std::optional<SavedWindowRecord> restored;
    int shutdowns = 0;
    void GetLayout(SavedWindowRecord& record) const override { record = layout; }
    void RestoreLayout(const SavedWindowRecord& record) override { restored = record; }
    void Shutdown() override { ++shutdowns; }
};
using FakeFastTrade = FakeTrade<IFastTradeFrm>;
using FakeAccumTrade = FakeTrade<IAccumTradeFrm>;
using FakeQuickTrade = FakeTrade<IQuickTradeFrm>;

template <typename Base>
class FakeMargin : public FakePopup<Base> {
public:
    // Opening goes through ResetClosedFlag; moving to a saved position leaves the flag alone.
    bool closed = true;
    int resets = 0;
    std::optional<SavedWindowRecord> movedTo;
    void MoveToSavedPosition(const SavedWindowRecord& record) override {
        movedTo = record;
        this->MoveWindow(record.rect.left, record.rect.top);
    }
    void ResetClosedFlag() override { closed = false; }
    bool IsClosed() const override { return closed; }
};
using FakeMarginTable = FakeMargin<IMarginTableFrm>;
class FakeMarginCalculator final : public FakeMargin<IMarginCalculatorFrm> {
public:
    void Reset() override { ++resets; }
};

class FakeDoneNotice final : public FakePopup<IOrderDoneWizardFrm> {
public:
    std::wstring shownOrder;
    bool persistent = false;
    std::vector<std::pair<std::wstring, bool>> sms;
    bool IsSameOrder(const std::wstring& orderNo) const override { return orderNo == shownOrder; }
    void ShowOrder(const qmx::ZqSharedPtrT<dorvane::vexa::api::IOrderDetail>& order) override {
        const auto number = order->getOrderNumber();
        // An order without a number empties the field, so the number of an earlier order cannot
        // linger.
        shownOrder = number.HasValue() ? number.value : L"";
    }
    void MarkPersistent() override { persistent = true; }
    void OnSmsSent(const std::wstring& text, bool success) override {
        sms.emplace_back(text, success);
    }
    // Follows the last command only: shown and then hidden counts as not shown.
    bool IsShown() const override { return !shows.empty() && shows.back() != kSwHide; }
    // Each show on the screen, as "<order> <command>", into a log the notices share (may be null).
    std::vector<std::wstring>* screenLog = nullptr;
    void ShowWindow(int command) override {
        FakePopup<IOrderDoneWizardFrm>::ShowWindow(command);
        // The entry takes the order held at this moment, so ShowOrder has to run before the show.
        // Hiding leaves no entry.
        if (screenLog && command != kSwHide)
            screenLog->push_back(shownOrder + L" " + std::to_wstring(command));
    }
};

template <typename Base>
class FakeOrderWindow : public FakePopup<Base> {
public:
    std::vector<std::uint8_t> modes;
    // Holds the latest order only, while modes grows with each call and so counts them.
    qmx::ZqSharedPtrT<dorvane::vexa::api::IOrderDetail> order;
    void SetOrderDetail(const qmx::ZqSharedPtrT<dorvane::vexa::api::IOrderDetail>& detail,
                        std::uint8_t mode) override {
        order = detail;
        modes.push_back(mode);
    }
};
using FakeAmend = FakeOrderWindow<IOrderAmendFrm>;
using FakeApproval = FakeOrderWindow<ILocalOrderApprovalWizardFrm>;

class FakeContractInfo final : public FakePopup<IContractInfoViewFrm> {
public:
    ContractInfoPage page;
    std::wstring GetContractCode() const override { return page.contractCode; }
};

class FakeTicks final : public FakePopup<IIntradayTickFrm> {
public:
    bool offers = true;
    std::vector<std::wstring> selected;
    bool SelectContract(const std::wstring& code) override {
        // Noted before the answer, so refused codes are in the list as well.
        selected.push_back(code);
        return offers;
    }
};

class FakeWatchDog final : public FakePopup<IWatchDogFrm> {
public:
    // The account it shows; empty until given a record.
    std::wstring account;
    std::function<std::wstring(const qmx::ZqSharedPtrT<dorvane::vexa::api::IMarginCallDetail>&)>
        accountOf;
    bool SetMarginCall(bool,
                       const qmx::ZqSharedPtrT<dorvane::vexa::api::IMarginCallDetail>& r) override {
        // accountOf must be set before this call, since calling an empty std::function throws.
        // After ACC1, another ACC1 is taken, while ACC2 is refused and the account stays ACC1.
        const std::wstring wanted = accountOf(r);
        if (!account.empty() && account != wanted) return false;
        account = wanted;
        return true;
    }
};

using FakeNavigator = FakePopup<INavigatorFrm>;

// Keeps what each maker made, in order.
template <typename W>
struct Made {
    std::vector<std::shared_ptr<W>> windows;
    std::function<void(W&)> prepare;
    std::shared_ptr<W> operator()() {
        auto window = std::make_shared<W>();
        // Runs before the controller sees the window, so a test can set answers that the very
        // first call needs.
        if (prepare) prepare(*window);
        windows.push_back(window);
        return window;
    }
};

}  // namespace vexa_test
