/*
 * Turns what a MessageRouter delivers to a stub window into records a test can inspect later.
 * OnEventMessage stores the raw arguments with the text Describe reads through them during the
 * call, then the test's callback or a fixed value answers. mutex_ guards the records, and readers
 * get copies or counts. PumpUntil drives the router's queue.
 */
#include "StubWindows.h"

#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"
#include "gui/common/EntityViews.h"

namespace vexa_test {

namespace fe = dorvane::vexa::frontend;
namespace api = dorvane::vexa::api;

namespace {

// A value holding a null pointer gives an empty string, as a wstring must not be built from null;
// only a missing value gets the absent marker.
std::wstring TextOf(const api::OptionalText& text) {
    if (!text.HasValue()) return L"<absent>";
    return text.value != nullptr ? std::wstring(text.value) : std::wstring();
}

std::wstring OrderText(const api::IOrderDetail* order) {
    if (order == nullptr) return L"<none>";
    return TextOf(order->getOrderNumber()) + L"/" + TextOf(order->getStatus());
}

}  // namespace

StubWindow::StubWindow(MessageRouter& router)
    : router_(router), handle_(router.createWindow(*this)) {}

// The router must outlive the window. handle_ stays set after Destroy, so the router is then given
// the same handle again here.
StubWindow::~StubWindow() {
    router_.destroyWindow(handle_);
}

void StubWindow::Destroy() {
    router_.destroyWindow(handle_);
}

std::wstring StubWindow::Describe(unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
        case fe::WM_VEXA_ACCOUNT_CHANGED:
        case fe::WM_VEXA_MAIN_SELECT_CONTRACT:
        case fe::WM_VEXA_MAIN_SELECT_CONTRACT_PRICE:
        case fe::WM_VEXA_MAIN_REQUEST_QUOTE:
        case fe::WM_VEXA_PAGES_SET_CONTRACT:
            return wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"<null>";
        case fe::WM_VEXA_PRICE_UPDATE: {
            if (wParam == 0) return L"<null>";
            // The codes the test's price updates use.
            const auto* update = reinterpret_cast<const fe::PriceUpdateView*>(wParam);
            std::wstring codes;
            // Codes come out in this list's order, so an update pricing MHIZ4 and HSIZ4 reads
            // "HSIZ4 MHIZ4"; other contracts leave no trace.
            for (const wchar_t* code : {L"HSIZ4", L"MHIZ4", L"HHIZ4"})
                if (update->findPrice(code))
                    codes += std::wstring(codes.empty() ? L"" : L" ") + code;
            return codes;
        }
        case fe::WM_VEXA_ORDER_UPDATE:
            return OrderText(reinterpret_cast<const api::IOrderDetail*>(wParam)) + L" <- " +
                   OrderText(reinterpret_cast<const api::IOrderDetail*>(lParam));
        case fe::WM_VEXA_MAIN_ORDER_WITHDRAWN:
            return OrderText(reinterpret_cast<const api::IOrderDetail*>(wParam));
        case fe::WM_VEXA_MAIN_ORDER_UPDATED:
            // wParam is an order pointer only when lParam is 1; otherwise it is a plain number, so
            // 7 with lParam 0 gives "window 7".
            return lParam == 1 ? OrderText(reinterpret_cast<const api::IOrderDetail*>(wParam))
                               : L"window " + std::to_wstring(wParam);
        case fe::WM_VEXA_LOGIN_RESULT:
            return wParam ? TextOf(reinterpret_cast<const fe::UserLoginResult*>(wParam)->getCode())
                          : L"<null>";
        case fe::WM_VEXA_PASSWORD_CHANGE_RESULT:
            return wParam
                       ? TextOf(
                             reinterpret_cast<const fe::PasswordChangeResult*>(wParam)->getCode())
                       : L"<null>";
        case fe::WM_VEXA_SMS_SEND_RESULT:
            return wParam ? TextOf(reinterpret_cast<const fe::SMSSendResult*>(wParam)->getText())
                          : L"<null>";
        default:
            return {};
    }
}

LResult StubWindow::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    {
        // The lock ends before onMessage runs, so the callback can call Received or Clear; mutex_
        // is not recursive.
        std::lock_guard lock(mutex_);
        received_.push_back({message, wParam, lParam, Describe(message, wParam, lParam)});
    }
    return onMessage ? onMessage(message, wParam, lParam) : answer;
}

std::vector<ReceivedMessage> StubWindow::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<unsigned> StubWindow::Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<unsigned> messages;
    for (const auto& m : received_) messages.push_back(m.message);
    return messages;
}

std::size_t StubWindow::Count(unsigned message) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& m : received_) n += m.message == message ? 1 : 0;
    return n;
}

void StubWindow::Clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

bool PumpUntil(MessageRouter& router, const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Processing and the check come before the deadline test, so even a zero timeout gets one
        // pass.
        router.processPending();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The 20 ms cap gets done tested again even if its condition changes without work for the
        // router. With 50 ms left the wait is 20, with 7.4 left it is 7.
        router.waitForWork(std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
            std::chrono::milliseconds(20)));
    }
}

}  // namespace vexa_test
