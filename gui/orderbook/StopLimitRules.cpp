/*
 * Keeps the user's server-side stop orders and carries out the page's and the amend dialog's
 * actions on them. Queries go to the host's agent under one request id; the matching answer
 * refills the full list, from which the account filter derives the displayed rows that cells,
 * colours and row actions read. Actions run their local checks first and hand the request to the
 * order helper; the server's verdict arrives later as an event and may start a new query. A
 * refused withdrawal is remembered between that verdict and the next list answer, which decides
 * what the user is told. The amend rules hold one loaded order and read the page's full list
 * through a pointer, so their duplicate check sees its current contents.
 */
#include "gui/orderbook/StopLimitRules.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <utility>

#include "api/util/TextParse.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ColumnTables.h"
#include "gui/common/DebugTrace.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/services/orders/OCORuleExecutor.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/orders/RequestLedger.h"

namespace dorvane::vexa::frontend {

using namespace stoplimit;

namespace {

// Compares one wide character at a time after towupper, so "sp" equals "SP". The size test must
// come first: the loop indexes both strings by the length of the first.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// A code that could break out of the peer's quoted account list.
bool IsSafeAccountCode(const std::wstring& code) {
    // One quote inside a code would end its entry in the list early, so such a code is refused
    // whole rather than escaped. Control characters are refused the same way.
    for (wchar_t c : code)
        if (c == L'\'' || c < 0x20 || c == 0x7F) return false;
    // An empty code is refused too, since it would put an entry without an account between two
    // separators.
    return !code.empty();
}

// Shows the text at once, so it suits answers to something the user just did. Code that runs
// inside a server event uses TellLater instead.
void Tell(int textId) {
    ShowInfoDialog(LoadLocalizedString(textId));
}
// In answer to the server: shown once that delivery has returned.
void TellLater(int textId) {
    ShowInfoDialogLater(LoadLocalizedString(textId));
}

// The row's tag and "Cancel"'s answer for a stop order that no longer stands; 0 for one that
// stands.
int GoneTagTextId(const api::IStopOrderDetail& order) {
    // Any status other than these two, a missing one included, counts as standing.
    // StopOrderStands, the row tag, the row colour and the cancel texts all rest on this one test,
    // so a new end status has to be added here and given its text in GoneCancelTextId.
    const std::wstring status = TextOrEmpty(order.getStatus());
    if (EqualsNoCase(status, L"SP")) return kTextFired;
    if (EqualsNoCase(status, L"SW")) return kTextWithdrawn;
    return 0;
}
// Translates the tag into the matching refusal and passes 0 through, which lets callers test and
// use the result in one if statement.
int GoneCancelTextId(const api::IStopOrderDetail& order) {
    const int tag = GoneTagTextId(order);
    return tag == kTextFired       ? kTextFiredNoCancel
           : tag == kTextWithdrawn ? kTextWithdrawnNoCancel
                                   : 0;
}

// The host's agent for the contract look-ups of the shared helpers.
class HostAgentSource final : public ContractAgentSource {
public:
    explicit HostAgentSource(const OrderBookHost& host) : host_(host) {}
    // Asks the host anew on each call, so a changed or lost agent is noticed. Without an agent the
    // result is null, not a wrapper around nothing.
    std::shared_ptr<ContractAgent> getAgent() override {
        auto agent = host_.agent();
        return agent ? std::make_shared<ApiContractAgent>(std::move(agent)) : nullptr;
    }

private:
    // Held by reference: the host must outlive this object, which OnContractChanged creates on the
    // stack for one call.
    const OrderBookHost& host_;
};

// Lets a plain string stand where the shared helpers expect a control. SetText changes this
// object's own copy only, so nothing written here reaches the user's field.
class PlainText final : public TextControl {
public:
    explicit PlainText(std::wstring text) : text_(std::move(text)) {}
    std::wstring GetText() const override { return text_; }
    void SetText(const std::wstring& text) override { text_ = text; }

private:
    std::wstring text_;
};

// Null when there is no agent or no code, which leaves the price steppers without a tick to step
// by.
std::shared_ptr<const ContractView> ContractOf(const OrderBookHost& host,
                                               const std::wstring& code) {
    auto agent = host.agent();
    if (!agent || code.empty()) return nullptr;
    return ApiContractAgent(std::move(agent)).getContract(code);
}

}  // namespace

OptionalText ApiStopOrderView::getId() const {
    return ToOptionalText(order_->getOrderNumber());
}
OptionalText ApiStopOrderView::getAccountId() const {
    return ToOptionalText(order_->getAccount());
}
OptionalText ApiStopOrderView::getContractCode() const {
    return ToOptionalText(order_->getTriggerContract());
}
std::optional<double> ApiStopOrderView::getTriggerPrice() const {
    return ToOptional(order_->getTriggerPrice());
}

bool StopOrderStands(const api::IStopOrderDetail& order) {
    return GoneTagTextId(order) == 0;
}

// Builds the views the form reader compares against and leaves the comparison of account, contract
// and trigger to it. Null entries are skipped, and `own` is passed on separately so that an order
// being amended is not held against itself. The views share ownership of the orders and last only
// for this call.
bool IsDuplicateStopOrder(const StopOrders& orders, const EditField& contract,
                          const EditField& account, const EditField& trigger,
                          const StopOrderPtr& own) {
    std::vector<std::shared_ptr<const StopOrderView>> views;
    views.reserve(orders.size());
    // A fired or withdrawn stop the gateway still lists stands in the way of nothing.
    for (const auto& order : orders)
        if (order && StopOrderStands(*order))
            views.push_back(std::make_shared<ApiStopOrderView>(order));
    return ReadStopLimitForm(views, contract, EditAsCombo(account), trigger,
                             own ? std::make_shared<ApiStopOrderView>(own) : nullptr);
}

// ---- page

StopLimitPageRules::StopLimitPageRules(OrderBookHost& host) : host_(host) {}

// Starts the query and returns without rows; they come through OnStopOrderUpdate. True therefore
// means only that an agent was there to ask, not that the query succeeded.
bool StopLimitPageRules::QueryStopOrders() {
    const auto agent = host_.agent();
    if (!agent) return false;
    // The account text is built on the first query and reused afterwards. If the accounts could
    // not be read it stays empty, and the next query tries again.
    if (accountText_.empty()) {
        if (host_.rights().userType == 0) {
            accountText_ = L"Supervisor";
        } else {
            qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>> accounts;
            if (agent->getAccounts(false, std::addressof(accounts)) == 0 && accounts) {
                for (std::uint32_t i = 0; i < accounts->count(); ++i) {
                    qmx::ZqSharedPtrT<api::IAccount> account;
                    // An account that cannot be read is passed over and the loop goes on, so one
                    // bad entry does not cost the user the others.
                    if (accounts->item(i, std::addressof(account)) != 0 || !account) continue;
                    const std::wstring code = TextOrEmpty(account->getLocalCode());
                    if (!IsSafeAccountCode(code)) {
                        DebugPrintfW(L"VEXA: stop orders: account code %ls left out of the query\n",
                                     code.c_str());
                        continue;
                    }
                    // The separator goes in only once something has been added, so skipped
                    // accounts leave no stray one. Codes A1, B'2 and A3 give A1','A3: the
                    // outermost quotes are not part of the text.
                    if (!accountText_.empty()) accountText_ += L"','";
                    accountText_ += code;
                }
            }
        }
    }
    agent->queryStopOrders(true, false, accountText_.c_str(), kRequestId);
    return true;
}

void StopLimitPageRules::OnStopOrderUpdate(const StopOrderQueryResult& result) {
    // Another window's answer leaves the list alone, and so does a failed (timed-out) query:
    // it tells nothing about the server's stop orders, so the rows stay and the user is told
    // they may be out of date. An answer without rows is the server holding none.
    if (result.getCookie() != kRequestId) return;
    freshness_.OnAnswer(AnswerSucceeded(result.getSuccess()));
    // Taken out and cleared in one step, before either outcome is handled, so a refused withdrawal
    // is reported once and not again with a later answer.
    const std::optional<std::wstring> refused = std::exchange(refusedWithdrawal_, std::nullopt);
    // After a failed query nothing can be learnt about the refused order, so the general failure
    // text is used and both lists keep their rows.
    if (freshness_.OutOfDate()) {
        if (refused) TellLater(kTextFailedWithdraw);
        return;
    }
    all_.clear();
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        StopOrderPtr order;
        if (result.item(i, std::addressof(order)) != 0 || !order) break;
        all_.push_back(order);
    }
    // Must follow the refill of the full list: the displayed rows are a filtered copy and would
    // otherwise still show the previous answer.
    RefreshList();
    if (!refused) return;
    // Still standing, the refusal had another reason; gone, there was nothing to cancel.
    const auto listed = std::find_if(all_.begin(), all_.end(), [&](const StopOrderPtr& order) {
        // The search goes through the full list, not the displayed one, because the account filter
        // may be hiding the order in question.
        return TextOrEmpty(order->getOrderNumber()) == *refused;
    });
    if (listed == all_.end())
        TellLater(kTextGoneNoCancel);
    else if (const int gone = GoneCancelTextId(**listed))
        TellLater(gone);
    else
        TellLater(kTextFailedWithdraw);
}

// Rebuilds the displayed rows from the full list without asking the server, keeping the order of
// the answer. Row numbers taken before this call may afterwards mean another order. With filter "
// a1 " the blanks are trimmed and account A1 matches, but A10 does not, since the whole code must
// be equal.
void StopLimitPageRules::RefreshList() {
    const std::wstring filter = api::TrimText(filterText);
    displayed_.clear();
    for (const auto& order : all_)
        if (filter.empty() || EqualsNoCase(filter, TextOrEmpty(order->getAccount())))
            displayed_.push_back(order);
}

// Row numbers count displayed rows, not the full list. A negative number or one past the end gives
// a null pointer, which callers must test; the negative test also has to precede the cast to an
// unsigned index.
StopOrderPtr StopLimitPageRules::Row(int row) const {
    if (row < 0 || row >= Count()) return {};
    return displayed_[static_cast<std::size_t>(row)];
}

// Formats one cell on demand from the stored order, so nothing has to be updated besides the
// lists. A row or column out of range gives an empty text.
std::wstring StopLimitPageRules::CellText(int row, int column) const {
    const StopOrderPtr order = Row(row);
    if (!order) return {};
    const api::IStopOrderDetail& o = *order;
    // Puts the quantity in the column of its own side and leaves the other blank: a buy (side 1)
    // of 5 shows 5 in column 6 and nothing in column 7. An order without a side shows its quantity
    // in neither.
    auto sideQuantity = [&o](int side) {
        const auto orderSide = o.getSide();
        if (!orderSide.HasValue() || orderSide.value != side) return std::wstring();
        return FormatOptionalInt(ToOptional(o.getQuantity()), false);
    };
    switch (column) {
        case 0: {
            // A stop order the gateway still lists though it fired or was withdrawn says so.
            std::wstring text = TextOrEmpty(o.getTriggerContract());
            if (const int tag = GoneTagTextId(o)) text += L" (" + LoadLocalizedString(tag) + L")";
            return text;
        }
        case 1: {
            std::wstring text;
            TriggerPriceKindText(o.getCompareSide(), text);
            ConditionText(o.getCompareDirection(), text);
            return text;
        }
        case 2:
            return FormatOptionalDouble(ToOptional(o.getTriggerPrice()), false);
        case 3:
            return TextOrEmpty(o.getAccount());
        case 4:
            return TextOrEmpty(o.getOrderContract());
        case 5:
            return FormatOptionalDouble(ToOptional(o.getOrderPrice()), false);
        case 6:
            return sideQuantity(1);
        case 7:
            return sideQuantity(0);
        case 8:
            return TextOrEmpty(o.getInputBy());
        case 9: {
            // Any value other than zero reads as T+1, not only the kSessionTPlusOne that the
            // actions send; a missing value reads as T.
            const auto session = o.getLastInteger();
            return session.HasValue() && session.value != 0 ? L"T+1" : L"T";
        }
        default:
            return {};
    }
}

ColorRef StopLimitPageRules::RowColour(int row) const {
    const StopOrderPtr order = Row(row);
    if (!order) return 0xFFFFFF;
    // Tested before the side, so an order that no longer stands loses its buy or sell colour.
    if (!StopOrderStands(*order)) return kGoneRowColour;
    const auto side = order->getSide();
    return side.HasValue() && side.value == 1 ? kBuyRowColour : kSellRowColour;
}

// The update is only a signal: its contents are not copied into the list, which is fetched again
// as a whole. Orders without a local flag, or with it unset, are ignored.
void StopLimitPageRules::OnOrderUpdate(const api::IOrderDetail& order) {
    const auto local = order.getIsLocal();
    if (!local.HasValue() || !local.value) return;
    const std::wstring status = TextOrEmpty(order.getStatus());
    if (EqualsNoCase(status, L"SO") || EqualsNoCase(status, L"SP") || EqualsNoCase(status, L"SW"))
        QueryStopOrders();
}

// Sorts the server's answer to a request by outcome. The order of the tests matters: success
// first, then OCO legs, then requests that were not sent, then unanswered ones, so that only a
// real refusal reaches the switch and a single event does not raise two boxes.
void StopLimitPageRules::OnOrderPlaced(const OrderPlacedResult& result) {
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    if (result.getOrder(std::addressof(order)) != 0 || !order) return;
    const int kind = order->getAction();
    const auto success = result.getSuccess();
    if (success.HasValue() && success.value) {
        // A successful withdrawal fetches the list again; the other kinds end here without a
        // query. Updates of local orders with a stop status start theirs in OnOrderUpdate.
        if (kind == kRequestWithdrawStop) QueryStopOrders();
        return;
    }
    // The OCO rules tell what became of their own legs: one box an event.
    if (SentByOCORules(order.Get())) return;
    if (NotSentLinkDown(result)) {
        // Told after this event: the trader hears why, not only that it failed.
        ShowMessageLater(LoadLocalizedString(kTextGatewayLinkDown));
        return;
    }
    // Sent and never answered: not a failure. The list asked again at the next recovery shows
    // what the server holds.
    if (AnswerUnknown(result)) {
        ShowMessageLater(LoadLocalizedString(kTextStopRequestNotConfirmed));
        return;
    }
    switch (kind) {
        case kRequestPlaceStop:
        case kRequestStopToOrder:
            TellLater(kTextFailedPlace);
            break;
        case kRequestWithdrawStop:
            // The stop order may have fired or been withdrawn meanwhile: the list tells.
            refusedWithdrawal_ = TextOrEmpty(order->getOrderNumber());
            // Without an agent no answer will come to settle the question, so the note is dropped
            // and the user is told now. Left in place, it would attach this refusal to some later,
            // unrelated answer.
            if (!QueryStopOrders()) {
                refusedWithdrawal_.reset();
                TellLater(kTextFailedWithdraw);
            }
            break;
        case kRequestReplaceStop:
            TellLater(kTextFailedAmend);
            break;
        default:
            break;
    }
}

// Entry is taken by value but its fields are references, so the focus call below acts on the real
// contract field. The checks run from the link to the fields, the contract and the duplicate rule,
// and the first that fails ends the action with nothing sent.
StopAction StopLimitPageRules::Add(OrderActionHelper& helper, Entry entry) {
    if (helper.TellIfLinkDown()) return StopAction::Refused;
    FieldError fieldError = kFieldErrorNone;
    // The markup must be a number too.
    if (!helper.CheckStopOrderEntry(entry.contract, entry.account, entry.trigger, entry.quantity,
                                    entry.markup, fieldError))
        return StopAction::Refused;
    const auto agent = host_.agent();
    const std::wstring code = api::TrimText(entry.contract.text());
    std::uint8_t local = 0, tradable = 0, type = 0;
    // No agent, a failed look-up and a contract that is not local all end in the same message,
    // with the caret put back in the contract field.
    if (!agent || agent->getContractFlags(code.c_str(), &local, &tradable, &type) != 0 ||
        local == 0) {
        Tell(kTextLocalContractsOnly);
        entry.contract.placeCaretAtEndAndFocus();
        return StopAction::Refused;
    }
    // The full list is checked, so a duplicate hidden by the account filter is found too. The
    // empty last argument means that no order is exempt, as this one is new.
    if (IsDuplicateStopOrder(all_, entry.contract, entry.account, entry.trigger, {})) {
        Tell(kTextDuplicate);
        return StopAction::Refused;
    }
    if (!ShowInfoDialog(LoadLocalizedString(kTextAreYouSure))) return StopAction::Refused;
    const bool buy = StopSideIndexToValue(entry.stopSideIndex) == 0;
    const int session = entry.tPlusOne ? stoplimit::kSessionTPlusOne : 0;
    // Buy Stop: ">=" (1); Sell Stop: "<=" (0); always against the last price.
    const int rc =
        helper.PlaceStopOrder(buy ? 1 : 0, entry.account, entry.contract, entry.trigger, 0,
                              buy ? 1 : 0, L"", L"", entry.quantity, entry.markup, session);
    if (rc != 0) {
        Tell(kTextFailedPlace);
        return StopAction::Failed;
    }
    // Sent means the helper accepted the request. The server's verdict still comes later, through
    // OnOrderPlaced.
    return StopAction::Sent;
}

StopAction StopLimitPageRules::Withdraw(OrderActionHelper& helper, int row) {
    // The row is resolved once and the pointer kept, so a list rebuilt while the question is open
    // cannot turn the withdrawal onto another order.
    const StopOrderPtr order = Row(row);
    if (!order) return StopAction::Refused;
    // Judged by the last list received, before the link is tested or the user is asked. An order
    // that ends after that answer is caught by the server's refusal instead.
    if (const int gone = GoneCancelTextId(*order)) {
        Tell(gone);
        return StopAction::Refused;
    }
    if (helper.TellIfLinkDown()) return StopAction::Refused;
    if (!ShowConfirmDialog(LoadLocalizedString(kTextContinue))) return StopAction::Refused;
    if (helper.WithdrawStopOrder(order) != 0) {
        Tell(kTextFailedAmend);
        return StopAction::Failed;
    }
    return StopAction::Sent;
}

// The helper receives the held contract itself and updates it in place; the trigger price and
// markup steps use it from then on.
void StopLimitPageRules::OnContractChanged(const std::wstring& text) {
    HostAgentSource source(host_);
    ResolveContractForControl(source, PlainText(text), held_);
}

bool StopLimitPageRules::AcceptsContract(const std::wstring& code) const {
    const auto agent = host_.agent();
    std::uint8_t local = 0, tradable = 0, type = 0;
    // The flags count only if the call returned 0, hence the order of the tests. Without an agent
    // every code is rejected.
    return agent && agent->getContractFlags(code.c_str(), &local, &tradable, &type) == 0 &&
           local != 0 && tradable != 0;
}

// ---- amend dialog

StopLimitAmendRules::StopLimitAmendRules(OrderBookHost& host, const StopOrders* all,
                                         std::function<void()> refresh)
    : host_(host), all_(all), refresh_(std::move(refresh)) {}

// Clears everything before filling it, so loading a null order leaves an empty form, no contracts
// to step by and, through order_, actions that refuse at once. The form is a snapshot: later list
// answers do not change it until the next Load.
void StopLimitAmendRules::Load(const StopOrderPtr& order) {
    order_ = order;
    form_ = {};
    conditionContract_.reset();
    orderContract_.reset();
    if (!order) return;
    // The two contracts are looked up separately because each price steps by its own: the trigger
    // by the condition contract, the order price by the order contract.
    conditionContract_ = ContractOf(host_, TextOrEmpty(order->getTriggerContract()));
    orderContract_ = ContractOf(host_, TextOrEmpty(order->getOrderContract()));
    form_.conditionContract = TextOrEmpty(order->getTriggerContract());
    form_.orderContract = TextOrEmpty(order->getOrderContract());
    form_.triggerKindIndex = TriggerPriceKindToIndex(order->getCompareSide());
    form_.conditionIndex = ConditionToIndex(order->getCompareDirection());
    form_.trigger = FormatOptionalDouble(ToOptional(order->getTriggerPrice()), false);
    form_.account = TextOrEmpty(order->getAccount());
    form_.orderPrice = FormatOptionalDouble(ToOptional(order->getOrderPrice()), false);
    form_.quantity = FormatOptionalInt(ToOptional(order->getQuantity()), false);
    const auto side = order->getSide();
    form_.sideIndex = BidAskToIndex(side.HasValue() ? side.value : -1);
    const auto session = order->getLastInteger();
    form_.tPlusOne = session.HasValue() && session.value != 0;
}

// Turns the loaded stop order into an order with the dialog's values. The same call is made twice,
// first for the checks alone and then to send, so what is checked and what is sent are built from
// the same arguments.
StopAction StopLimitAmendRules::Place(OrderActionHelper& helper, Fields fields) {
    if (!order_) return StopAction::Refused;
    if (helper.TellIfLinkDown()) return StopAction::Refused;
    const int side = BidAskIndexToValue(fields.sideIndex);
    const auto convert = [&](bool checksOnly) {
        return helper.ConvertStopToOrder(
            TextOrEmpty(order_->getOrderNumber()), side, fields.account, fields.orderContract,
            fields.orderPrice, fields.quantity, fields.tPlusOne ? stoplimit::kSessionTPlusOne : 0,
            checksOnly);
    };
    // The fields are checked before the question: a refused field is told alone, and the
    // window keeps the trader's edit.
    if (convert(true) != 0) return StopAction::Refused;
    if (!ShowConfirmDialog(LoadLocalizedString(kTextAreYouSure))) return StopAction::Refused;
    const int rc = convert(false);
    if (rc == kOrderNotSent) return StopAction::Refused;  // refused or not confirmed: told
    if (rc != 0) {
        Tell(kTextFailedPlace);
        return StopAction::Failed;
    }
    // Runs only after a successful send and may be empty, as the constructor accepts any function
    // object, so it is tested first.
    if (refresh_) refresh_();
    return StopAction::Sent;
}

StopAction StopLimitAmendRules::Amend(OrderActionHelper& helper, Fields fields) {
    if (!order_) return StopAction::Refused;
    if (helper.TellIfLinkDown()) return StopAction::Refused;
    // Stands in for a missing list, against which nothing is a duplicate. Being a named object of
    // the same type, it lets the conditional below yield a reference instead of copying the page's
    // list.
    static const StopOrders kNone;
    // The loaded order is passed as its own exception. Without it, changing only the quantity
    // would be refused, since account, contract and trigger still match the order's own entry in
    // the list.
    if (IsDuplicateStopOrder(all_ ? *all_ : kNone, fields.conditionContract, fields.account,
                             fields.trigger, order_)) {
        Tell(kTextDuplicate);
        return StopAction::Refused;
    }
    // The stop order's own side, whatever the side box shows.
    const auto side = order_->getSide();
    // Binds all arguments once for the check and the send, which differ only in checksOnly.
    // Contract and price of the resulting order go as trimmed text, while the other edits are
    // passed as fields.
    const auto amend = [&](bool checksOnly) {
        return helper.AmendStopOrder(
            TextOrEmpty(order_->getOrderNumber()), side.HasValue() ? side.value : 0, fields.account,
            fields.conditionContract, fields.trigger,
            TriggerPriceIndexToKind(fields.triggerKindIndex),
            ConditionIndexToValue(fields.conditionIndex),
            api::TrimText(fields.orderContract.text()), api::TrimText(fields.orderPrice.text()),
            fields.quantity, fields.tPlusOne ? stoplimit::kSessionTPlusOne : 0, checksOnly);
    };
    if (amend(true) != 0) return StopAction::Refused;
    if (!ShowConfirmDialog(LoadLocalizedString(kTextAreYouSure))) return StopAction::Refused;
    const int rc = amend(false);
    // The helper has already told the user about a request it did not send, so no second box is
    // shown and the dialog stays open with the edit.
    if (rc == kOrderNotSent) return StopAction::Refused;
    if (rc != 0) {
        Tell(kTextFailedAmend);
        return StopAction::Failed;
    }
    if (refresh_) refresh_();
    return StopAction::Sent;
}

// Uses the order as loaded, not the edited fields. Unlike Place and Amend it does not call
// refresh_; the page's list is queried again when the server's verdict reaches OnOrderPlaced.
StopAction StopLimitAmendRules::Withdraw(OrderActionHelper& helper) {
    if (!order_) return StopAction::Refused;
    if (const int gone = GoneCancelTextId(*order_)) {
        Tell(gone);
        return StopAction::Refused;
    }
    if (helper.TellIfLinkDown()) return StopAction::Refused;
    if (!ShowConfirmDialog(LoadLocalizedString(kTextContinue))) return StopAction::Refused;
    if (helper.WithdrawStopOrder(order_) != 0) {
        Tell(kTextFailedAmend);
        return StopAction::Failed;
    }
    return StopAction::Sent;
}

}  // namespace dorvane::vexa::frontend
