/*
 * Decides what the notice of a filled order shows and which follow-ups it offers, an SMS or an OCO
 * order. The functions keep no state between calls. A typed number is first stripped of
 * punctuation and then checked, while the view is filled from the order and completed from the
 * agent's account record.
 */
#include "gui/services/orders/OrderDoneRules.h"

#include <memory>

#include "api/include/IAccount.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

bool DoneNoticeAllowsSms(std::int32_t userType) {
    return userType == 0 || userType == 2;
}

bool IsSendableSmsNumber(const std::wstring& number) {
    if (number.size() > kMaxSmsNumberLength) return false;
    bool digit = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const wchar_t c = number[i];
        if (c >= L'0' && c <= L'9') {
            digit = true;
        } else if (c == L'+') {
            // Only in front of the number, blanks aside.
            if (digit || number.find_first_not_of(L' ') != i) return false;
        } else if (c != L' ') {
            return false;
        }
    }
    // Empty text, blanks alone or a lone "+" get this far without a digit and are refused here.
    return digit;
}

std::optional<std::wstring> SmsNumberToSend(const std::wstring& number) {
    std::wstring plain;
    for (const wchar_t c : number)
        if (c != L'-' && c != L'(' && c != L')') plain += c;
    // The length limit applies to what is left after stripping: "(+12) 34-56" becomes "+12 3456"
    // and passes.
    if (!IsSendableSmsNumber(plain)) return std::nullopt;
    return plain;
}

bool DoneNoticeOffersOco(const api::IOrderDetail& order, bool allowsOCOOrders) {
    // A local flag without a value counts as not local, so no OCO is offered.
    const auto local = order.getIsLocal();
    return allowsOCOOrders && local.HasValue() && local.value;
}

DoneNoticeView MakeDoneNoticeView(const api::IOrderDetail& order, api::IAgent* agent,
                                  std::int32_t userType, int language, const UIMetrics& metrics) {
    DoneNoticeView view;
    view.smsAllowed = DoneNoticeAllowsSms(userType);
    const auto side = order.getInteger1();
    // Only a side present and equal to 0 is a sell; any other, even a missing one, takes the buy
    // colour and text.
    const bool sell = side.HasValue() && side.value == 0;
    view.background = sell ? metrics.GetLightYellow() : metrics.GetLightRed();
    view.sideTextId = sell ? 5615 : 5616;
    view.typeName = TextOrEmpty(order.getOrderTypeName(language));
    view.contract = TextOrEmpty(order.getContractCode());
    view.executedPrice = FormatOptionalDouble(ToOptional(order.getNumber2()), true);
    view.quantity = FormatOptionalInt(ToOptional(order.getInteger3()), false);
    view.account = TextOrEmpty(order.getText4());
    // Without an agent or a found account, client name and telephone stay empty and the rest still
    // shows.
    if (agent != nullptr) {
        qmx::ZqSharedPtrT<api::IAccount> account;
        if (agent->getAccount(view.account.c_str(), std::addressof(account)) == 0 && account) {
            view.clientName = TextOrEmpty(account->getClientName());
            view.telephone = TextOrEmpty(account->getTelephone());
        }
    }
    return view;
}

}  // namespace dorvane::vexa::frontend
