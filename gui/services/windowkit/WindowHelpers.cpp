/*
 * Holds the rules behind the order windows' tab pages, account boxes, order-entry fields and price
 * picking. The functions work on the controls, router and agent they are given and keep no state
 * between calls. The order type map belongs to the caller: LoadContractIntoOrderEntry fills it and
 * ApplyOrderTypeSelection reads it, so a contract has to be loaded before a type can be applied.
 * Account, contract and price lookups succeed only with a return of 0 and a non-null object.
 */
#include "gui/services/windowkit/WindowHelpers.h"

#include <cwctype>
#include <memory>

#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/NumberText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {
namespace {

// Choice codes of PriceChoiceText; a value other than these four takes the best ask price there.
constexpr int kChoiceBidCell = 0;
constexpr int kChoiceAskCell = 1;
constexpr int kChoiceBestBid = 17;
constexpr int kChoiceLastPrice = 18;

// The quick-search records that carry an account id, in table order.
template <typename Visit>
void ForEachAccountRecord(const AccountQuickSearchTable& table, Visit visit) {
    // Empty slots and records without an id are skipped rather than ending the walk, so gaps in
    // the table do no harm. `visit` returns false to stop early.
    for (std::size_t n = 0; n < static_cast<std::size_t>(AccountQuickSearchTable::kMaxItems); ++n) {
        std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
        if (!table.getItem(n, item) || !item || item->accountId.empty()) continue;
        if (!visit(*item)) return;
    }
}

bool AgentKnowsAccount(api::IAgent* agent, const std::wstring& id,
                       qmx::ZqSharedPtrT<api::IAccount>& account) {
    return agent != nullptr && agent->getAccount(id.c_str(), std::addressof(account)) == 0 &&
           account;
}

qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> PriceOf(api::IAgent* agent,
                                                       const std::wstring& code) {
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> detail;
    // Dropped on failure, so callers need to test only the pointer.
    if (agent == nullptr || agent->getPriceDetail(code.c_str(), std::addressof(detail)) != 0)
        detail = {};
    return detail;
}

void ShowLimitControls(const OrderEntryFields& f, bool show) {
    f.limitCaption->ShowWindow(show);
    f.limitPrice->ShowWindow(show);
    f.limitSpin->ShowWindow(show);
}

void ShowTypeControls(const OrderEntryFields& f, bool show) {
    f.typeCaption->ShowWindow(show);
    f.type->ShowWindow(show);
}

std::wstring UpperCase(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

}  // namespace

// ---- tab pages

void ShowTabPage(const std::vector<PageWindow*>& pages, MessageRouter& router, int index) {
    // The other pages are hidden before the chosen one appears, so two pages of the list do not
    // show together. An index outside the list, such as -1, hides them all.
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        if (i == index || pages[i] == nullptr) continue;
        pages[i]->ShowWindow(false);
        router.sendMessage(pages[i]->GetSafeHwnd(), WM_VEXA_PAGE_HIDDEN, 0, 0);
    }
    if (index < 0 || index >= static_cast<int>(pages.size()) || pages[index] == nullptr) return;
    // The page gets its notice while still hidden and can bring its content up to date before it
    // is seen. Hiding goes the other way round: first out of sight, then the notice.
    router.sendMessage(pages[index]->GetSafeHwnd(), WM_VEXA_PAGE_SHOWN, 0, 0);
    pages[index]->ShowWindow(true);
}

void BroadcastContractToPages(const std::vector<PageWindow*>& pages, MessageRouter& router,
                              const std::wstring& code) {
    // Hidden pages are told too, so they hold the right contract when their tab is chosen. The
    // message carries a pointer into `code`; a page that keeps the text needs its own copy.
    for (PageWindow* page : pages)
        if (page != nullptr)
            router.sendMessage(page->GetSafeHwnd(), WM_VEXA_PAGES_SET_CONTRACT,
                               reinterpret_cast<WParam>(code.c_str()), 0);
}

// ---- account combo boxes

void FillAccountCombo(ComboBoxControl& combo, const AccountQuickSearchTable& table) {
    // Read before ResetContent, which may take the shown text away with the entries.
    const std::wstring text = combo.GetWindowText();
    combo.ResetContent();
    ForEachAccountRecord(table, [&](const auto& item) {
        combo.AddString(item.accountId);
        return true;
    });
    if (!text.empty()) combo.SetWindowText(text);
}

bool SelectAccountFromCombo(ComboBoxControl& combo, const AccountQuickSearchTable& table,
                            EventBridge* bridge, api::IAgent* agent,
                            qmx::ZqSharedPtrT<api::IAccount>& account, bool broadcast) {
    // -1 means that no entry is selected, and the typed text is used instead.
    const int selected = combo.GetCurSel();
    std::wstring text = selected >= 0 ? combo.GetLBText(selected) : combo.GetWindowText();
    // A nickname is replaced by its account id in the box as well, and this stays so even if the
    // agent then does not know the id.
    if (std::wstring id = table.accountIdOfNickName(text); !id.empty()) {
        text = std::move(id);
        combo.SetWindowText(text);
    }
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (!AgentKnowsAccount(agent, text, found)) {
        // Told here, and kept from every other window: their lists would follow an account
        // that does not exist.
        ShowMessage(LoadLocalizedString(kTextAccountNotFound));
        return false;
    }
    if (broadcast && bridge != nullptr) bridge->broadcastAccountChanged(text);
    // Written only on success and after the broadcast; a failed lookup leaves the caller's former
    // account in place.
    account = std::move(found);
    return true;
}

bool ResolveTypedAccount(const AccountQuickSearchTable& table, api::IAgent* agent,
                         std::wstring& text) {
    // An empty text fails without a message; only an unknown account is reported. `text` can come
    // back changed from nickname to id even when the result is false.
    if (text.empty()) return false;
    if (std::wstring id = table.accountIdOfNickName(text); !id.empty()) text = std::move(id);
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (!AgentKnowsAccount(agent, text, found)) {
        ShowMessage(LoadLocalizedString(kTextAccountNotFound));
        return false;
    }
    return true;
}

bool ResolveAccountFromCombo(ComboBoxControl& combo, const AccountQuickSearchTable& table,
                             api::IAgent* agent) {
    std::wstring text = combo.GetWindowText();
    const std::wstring typed = text;
    const bool known = ResolveTypedAccount(table, agent, text);
    // Written only when a nickname was translated, which spares the box a needless change of text.
    if (text != typed) combo.SetWindowText(text);
    return known;
}

// Asks quietly: no message for an unknown account, and a nickname is not translated, so it counts
// only if the agent itself knows it.
bool IsOtherKnownAccount(const std::wstring& typed, const std::wstring& applied,
                         api::IAgent* agent) {
    qmx::ZqSharedPtrT<api::IAccount> known;
    return !typed.empty() && typed != applied && AgentKnowsAccount(agent, typed, known);
}

// ---- order-entry fields

void ResetOrderEntryFields(const OrderEntryFields& f) {
    // ApplyOrderTypeSelection may have left the stop price caption here.
    f.priceCaption->SetWindowText(LoadLocalizedString(kTextPriceCaption));
    f.contract->SetWindowText(L"");
    f.price->SetWindowText(L"");
    f.quantity->SetWindowText(L"");
    f.limitPrice->SetWindowText(L"");
    ShowTypeControls(f, false);
    ShowLimitControls(f, false);
}

void FillPriceWithLast(api::IAgent* agent, const OrderEntryFields& f) {
    // An auction order carries no price of its own, so 0 is set without asking the agent. A
    // missing detail or an unset last price gives 0 as well.
    if (f.auctionOrder->GetCheck()) {
        f.price->SetWindowText(L"0");
        return;
    }
    const auto detail = PriceOf(agent, f.contract->GetWindowText());
    const OptionalDouble last = detail ? ToOptional(detail->getLastPrice()) : std::nullopt;
    f.price->SetWindowText(last ? FormatOptionalDouble(last, true) : L"0");
}

void LoadContractIntoOrderEntry(api::IAgent* agent, const UserSettings& settings,
                                const qmx::ZqSharedPtrT<api::IContract>& contract,
                                OrderTypeMap& orderTypes, const OrderEntryFields& f) {
    if (!contract) return;
    // Has to come before FillPriceWithLast, which reads the contract code back from this field.
    f.contract->SetWindowText(TextOrEmpty(contract->getCode()));
    const auto local = ToOptional(contract->getIsLocal());
    FillPriceWithLast(agent, f);
    f.price->EnableWindow(true);
    f.quantity->EnableWindow(true);
    f.markupBy->EnableWindow(true);
    f.quantity->SetWindowText(FormatInt(settings.getDefQuantity()));

    // An unset local flag counts as not local.
    if (local.value_or(false)) {
        f.auctionOrder->EnableWindow(true);
        f.tPlusOne->ShowWindow(true);
        if (f.advisory != nullptr) f.advisory->EnableWindow(true);
        ShowTypeControls(f, false);
        ShowLimitControls(f, false);
        // A ticked box follows the setting; an unticked one stays unticked even if the setting is
        // on.
        if (f.markupBy->GetCheck()) f.markupBy->SetCheck(settings.getEnableMarkupPoint());
        f.markupValue->SetWindowText(FormatInt(settings.getMarkupPoint()));
        return;
    }

    if (f.markupBy->GetCheck()) f.markupBy->SetCheck(false);
    f.markupValue->SetWindowText(L"0");
    if (f.advisory != nullptr) f.advisory->EnableWindow(false);
    const char type = contract->getType();
    // These two types keep the auction control and need no order type list.
    if (type == 'C' || type == 'P') {
        f.auctionOrder->EnableWindow(true);
        ShowTypeControls(f, false);
        ShowLimitControls(f, false);
        f.tPlusOne->ShowWindow(true);
        return;
    }

    // Foreign futures: the order types of the contract's exchange.
    f.auctionOrder->EnableWindow(false);
    ShowTypeControls(f, true);
    f.tPlusOne->ShowWindow(false);
    f.type->ResetContent();
    // List and map are emptied before the lookups below. If one of those fails, no entry of the
    // previous contract remains, and ApplyOrderTypeSelection finds nothing to apply.
    orderTypes.clear();
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    qmx::ZqSharedPtrT<api::IExchange> exchange;
    qmx::ZqSharedPtrT<api::IObjectList<qmx::ZqSharedPtrT<api::IOrderType>>> types;
    if (contract->getCommodity(std::addressof(commodity)) != 0 || !commodity) return;
    if (commodity->getExchange(std::addressof(exchange)) != 0 || !exchange) return;
    if (exchange->getOrderTypes(std::addressof(types)) != 0 || !types || types->count() == 0)
        return;
    int defaultEntry = 0;
    for (std::uint32_t i = 0; i < types->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderType> orderType;
        if (types->item(i, std::addressof(orderType)) != 0 || !orderType) continue;
        const int entry = static_cast<int>(i);
        f.type->InsertString(entry, UpperCase(TextOrEmpty(orderType->getName(GetLanguage()))));
        const int id = ToOptional(orderType->getId()).value_or(0);
        // With three readable types of which the second is the limit type, the map gets keys 0, 1
        // and 2 and entry 1 is selected. Without a limit type the selection stays at entry 0.
        if (id == kOrderTypeLimit) defaultEntry = entry;
        orderTypes[entry] = id;
    }
    f.type->SetCurSel(defaultEntry);
}

void ApplyOrderTypeSelection(api::IAgent* agent, const OrderTypeMap& orderTypes,
                             const OrderEntryFields& f) {
    // The map is keyed by list position. With no selection GetCurSel gives -1, which is never a
    // key, and the fields stay as they are.
    const auto chosen = orderTypes.find(f.type->GetCurSel());
    if (chosen == orderTypes.end()) return;
    // Replaces the default quantity that loading the contract had put there.
    f.quantity->SetWindowText(L"1");
    const int id = chosen->second;
    const bool limitShown = id == kOrderTypeStopLimit || id == kOrderTypeStopLimitAlt;
    if (id == kOrderTypeMarket) {
        f.price->EnableWindow(false);
        f.price->SetWindowText(L"0");
        ShowLimitControls(f, false);
    } else {
        // Filled anew because an earlier market choice may have left 0 in the field.
        FillPriceWithLast(agent, f);
        f.price->EnableWindow(true);
        ShowLimitControls(f, limitShown);
    }
    if (!limitShown) {
        f.priceCaption->SetWindowText(LoadLocalizedString(kTextPriceCaption));
    } else {
        // For a stop-limit type the price field becomes the stop price, and the limit price starts
        // out equal to it. The price was refilled just above, so both begin at the last price.
        f.limitPrice->SetWindowText(f.price->GetWindowText());
        f.priceCaption->SetWindowText(LoadLocalizedString(kTextStopPriceCaption));
    }
}

// ---- the main panel's contract and prices

QuoteContractLoad ResolveQuoteContract(api::IAgent* agent, const std::wstring& code) {
    QuoteContractLoad load;
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (agent == nullptr || agent->getContract(code.c_str(), std::addressof(contract)) != 0 ||
        !contract) {
        // The remaining members keep their defaults, so the caller gets no contract.
        load.showNotTradable = true;
        return load;
    }
    load.contract = contract;
    // An unset flag counts as not tradable; the contract and its name are still filled in.
    load.showNotTradable = !ToOptional(contract->getIsTradable()).value_or(false);
    load.miniIndex = IsMiniIndexFuture(code);
    load.ownDepthFont = IsListedProductCode(TextOrEmpty(contract->getProductCode()));
    if (ToOptional(contract->getIsLocal()).value_or(false)) {
        load.subscribe = true;
    } else {
        // Starts at 0, so a call that leaves it untouched means no subscription. Local contracts
        // do not depend on this value.
        std::int32_t value = 0;
        agent->getExchangeValue(TextOrEmpty(contract->getExchangeCode()).c_str(), &value);
        load.subscribe = value != 0;
    }
    load.name = BuildContractDisplayName(ApiContractView(contract));
    return load;
}

bool AcceptsPickedPrice(const qmx::ZqSharedPtrT<api::IContract>& quoteContract,
                        const qmx::ZqSharedPtrT<api::IContract>& orderContract) {
    if (!orderContract) return false;
    // Without a quote contract any order contract is accepted. Otherwise the codes are compared,
    // not the pointers, since two objects may stand for the same contract.
    return !quoteContract ||
           TextOrEmpty(quoteContract->getCode()) == TextOrEmpty(orderContract->getCode());
}

std::wstring PriceChoiceText(api::IAgent* agent, const std::wstring& text, int choice,
                             bool auctionOrder, bool markupBy, int markupPoints) {
    if (auctionOrder) return L"0";
    // For the two cell choices `text` is the price shown in the cell; for the others it is a
    // contract code to look up.
    if (choice == kChoiceBidCell || choice == kChoiceAskCell) {
        OptionalDouble price = ParseOptionalDouble(text);
        // Markup is added on the bid side and taken off on the ask side: 100 with 5 points becomes
        // 105 from a bid cell and 95 from an ask cell. A text that gives no price gets no markup.
        if (markupBy && price) *price += choice == kChoiceBidCell ? markupPoints : -markupPoints;
        return FormatOptionalDouble(price, true);
    }
    const auto detail = PriceOf(agent, text);
    if (!detail) return L"0";
    OptionalDouble price = choice == kChoiceLastPrice ? ToOptional(detail->getLastPrice())
                           : choice == kChoiceBestBid ? ToOptional(detail->getBidPrice(0))
                                                      : ToOptional(detail->getAskPrice(0));
    // The last price is treated like the bid here: its markup is added.
    const bool add = choice == kChoiceBestBid || choice == kChoiceLastPrice;
    if (markupBy && price) *price += add ? markupPoints : -markupPoints;
    return FormatOptionalDouble(price, false);
}

}  // namespace dorvane::vexa::frontend
