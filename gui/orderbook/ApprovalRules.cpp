/*
 * Carries one order through its approval: loads it, gathers its account's figures, and sends an
 * approval or a rejection together with a JSON record of them. SetOrder clears the previous state,
 * fills what the order itself tells, and asks the agent for the rest; those answers come in
 * through OnQueryResult and OnPositionResult, which drop answers that do not fit the loaded order.
 * Approve and Reject both end in Decide, which sends nothing without a reason and a balance. The
 * net quantities are kept twice, as the working orders' part and as the total, so that a position
 * answer can be added to the first again.
 */
#include "gui/orderbook/ApprovalRules.h"

#include <cstdio>
#include <memory>

#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/common/WindowKit.h"
#include "gui/services/orders/RequestLedger.h"

namespace dorvane::vexa::frontend {

using namespace approval;

namespace {

// Stands for a figure that has not arrived; the margin ratio's "---" says instead that there is no
// margin to divide by.
constexpr wchar_t kUnset[] = L"-";
constexpr int kTextBuy = 5616, kTextSell = 5615, kTextOrderFailed = 5399, kTextNoBalance = 9595,
              kTextNoLongerAwaitsApproval = 9654;
// The fields a reset writes "-" into.
constexpr int kResetFields[] = {kOrderNo,          kContract,       kSide,         kPrice,
                                kQuantity,         kInputer,        kAccount,      kAccountName,
                                kAECode,           kCheque,         kCashTransfer, kBalance,
                                kFloatingPL,       kEquity,         kAllowance,    kMarginLimit,
                                kMargin,           kMarginWithOS,   kMarginRatio,  kEquityRemaining,
                                kSingleTradeLimit, kApprovalReason, kTodayApproved};

// Only the value 1 is a buy. Any other value, or none, is treated as a sell throughout: in the
// side text, the colour, the nets and the record.
bool IsBuy(const api::IOrderDetail& order) {
    const auto side = order.getInteger1();
    return side.HasValue() && side.value == 1;
}

std::wstring Dollars(double value) {
    return L"$" + FormatFixed(value, 3);
}

}  // namespace

// Makes text fit to stand between the quotes of a JSON string. Quote, backslash and control
// characters are escaped; everything else passes unchanged, including characters beyond ASCII.
std::wstring JsonEscape(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'"':
                out += L"\\\"";
                break;
            case L'\\':
                out += L"\\\\";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\t':
                out += L"\\t";
                break;
            default:
                if (c < 0x20) {
                    wchar_t buffer[8];
                    std::swprintf(buffer, 8, L"\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

ApprovalWizardRules::ApprovalWizardRules(OrderBookHost& host) : host_(host), accounts_(host) {
    approveReasons = host.approvalReasons();
    rejectReasons = {L"Not Enough Margin", L"Over Margin Limit"};
    // The login id is not among kResetFields, so it is set once here and outlives each Reset.
    fields_[kLoginId] = host.loginId();
    Reset();
}

// Looks up with find rather than [], which would add an entry; an unknown id reads as empty text.
std::wstring ApprovalWizardRules::Field(int id) const {
    const auto it = fields_.find(id);
    return it != fields_.end() ? it->second : std::wstring();
}

// Asks the host on each call, so a right withdrawn while an order is on screen already stops the
// next Approve or Reject.
bool ApprovalWizardRules::MayApprove() const {
    const ProfileRights rights = host_.rights();
    return rights.localTrading && rights.canApprove;
}

// Besides clearing the display this drops order_, and with it Matches turns away the answers still
// on their way for that order.
void ApprovalWizardRules::Reset() {
    for (int id : kResetFields) fields_[id] = kUnset;
    approveIndex = 0;
    rejectIndex = 0;
    working_.clear();
    positions_.clear();
    highlighted_ = -1;
    workingFutures_ = workingOptions_ = futuresNet_ = optionsNet_ = 0;
    workingShort_ = shortOption_ = false;
    order_ = {};
    balance_.reset();
    longOptions_ = false;
    positionsFreshness_.Reset();
}

// Adds one order's quantity, signed by its side, to the working part or, with fromOrder, to the
// total. Futures and options are summed apart: buying 3 futures and selling 5 gives -2. A contract
// whose flags the agent cannot give counts nowhere.
void ApprovalWizardRules::AddToNets(const std::wstring& code, std::int32_t quantity, bool buy,
                                    bool fromOrder) {
    const auto agent = host_.agent();
    std::uint8_t local = 0, tradable = 0, type = 0;
    if (!agent || agent->getContractFlags(code.c_str(), &local, &tradable, &type) != 0) return;
    const int signedQuantity = buy ? quantity : -quantity;
    if (type == 'F') {
        (fromOrder ? futuresNet_ : workingFutures_) += signedQuantity;
    } else if (type == 'C' || type == 'P') {
        (fromOrder ? optionsNet_ : workingOptions_) += signedQuantity;
        // One sold option sets the flag for good, whatever the sum becomes: selling 1 and buying 5
        // nets +4 but is still short somewhere.
        if (!buy) (fromOrder ? shortOption_ : workingShort_) = true;
    }
}

// Returns kReject when the account has a black record, else kCancel. Without an order or the right
// to approve it returns 0, and the previous order is already gone by then.
int ApprovalWizardRules::SetOrder(const OrderPtr& order) {
    Reset();
    if (!order || !MayApprove()) return 0;
    order_ = order;
    // Remembered so that Decide can tell whether the window was away since this order was loaded,
    // and only then checks that it still awaits approval.
    loadedAway_ = window_kit::AwaySpells();
    const std::wstring account = TextOrEmpty(order->getText4());
    const std::wstring contract = TextOrEmpty(order->getContractCode());
    const std::wstring orderNo = TextOrEmpty(order->getOrderNumber());
    fields_[kOrderNo] = orderNo;
    fields_[kContract] = contract;
    fields_[kSide] = LoadLocalizedString(IsBuy(*order) ? kTextBuy : kTextSell);
    fields_[kPrice] = FormatOptionalDouble(ToOptional(order->getNumber1()), true);
    fields_[kQuantity] = FormatInt(order->getInteger3().value);
    fields_[kInputer] = TextOrEmpty(order->getText9());
    fields_[kAccount] = account;
    if (const auto view = accounts_.getAccount(account)) {
        const auto name = view->getName();
        fields_[kAccountName] = name ? *name : std::wstring();
    }
    fields_[kAECode] = TextOrEmpty(order->getText8());
    fields_[kApprovalReason] = TextOrEmpty(order->getText11());

    const auto agent = host_.agent();
    std::uint8_t black = 0;
    if (agent) agent->checkEstablishClient(account.c_str(), &black);
    fields_[kBlackRecord] = black ? L"YES" : L"NO";
    AskFigures();
    LoadWorking();
    return black ? kReject : kCancel;
}

// Rebuilds the working rows and their part of the nets from the agent's present list. It needs
// order_ set, as it keeps only orders of that order's account. If the query fails, the list is
// empty and the nets are 0.
void ApprovalWizardRules::LoadWorking() {
    working_.clear();
    workingFutures_ = workingOptions_ = 0;
    workingShort_ = false;
    const auto agent = host_.agent();
    const std::wstring account = TextOrEmpty(order_->getText4());
    qmx::ZqSharedPtrT<api::IOrderDetailView> view;
    if (agent && agent->queryOrders(true, kOrderListWorking, std::addressof(view)) == 0 && view) {
        view->sort(kSortByOrderNoDescending);
        for (std::uint32_t i = 0; i < view->count(); ++i) {
            OrderPtr working;
            // An item that cannot be read ends the list; an order of another account is merely
            // passed over.
            if (view->item(i, std::addressof(working)) != 0 || !working) break;
            if (TextOrEmpty(working->getText4()) != account) continue;
            working_.push_back(std::make_shared<ApiOrderView>(working));
            AddToNets(TextOrEmpty(working->getContractCode()), working->getInteger3().value,
                      IsBuy(*working), false);
        }
    }
    // Until the positions answer, the nets are the working orders' part.
    futuresNet_ = workingFutures_;
    optionsNet_ = workingOptions_;
    shortOption_ = workingShort_;
}

// Both requests carry kRequesterId, the cookie by which Matches knows the answers again. They may
// arrive in either order, as each fills its own fields.
void ApprovalWizardRules::AskFigures() {
    const auto agent = host_.agent();
    if (!agent || !order_) return;
    const std::wstring account = TextOrEmpty(order_->getText4());
    agent->queryAssets(account.c_str(), true, false, true, false, kRequesterId);
    agent->querySupervisorLimit(TextOrEmpty(order_->getContractCode()).c_str(), IsBuy(*order_),
                                account.c_str(), TextOrEmpty(order_->getOrderNumber()).c_str(),
                                kRequesterId);
}

// The working part is rebuilt before the figures are asked for, because the position answer is
// added on top of it.
void ApprovalWizardRules::OnOrdersRecovered() {
    if (!order_) return;
    // The working orders are the recovered books'; the positions and figures shown stay until
    // the answers, which a fill that came back changes.
    LoadWorking();
    AskFigures();
}

// Tests the account as well as the cookie, since an answer asked for a previous order carries the
// same cookie. With no order loaded nothing matches.
bool ApprovalWizardRules::Matches(std::int32_t cookie, const api::OptionalText& account) const {
    return cookie == kRequesterId && order_ &&
           TextOrEmpty(account) == TextOrEmpty(order_->getText4());
}

// Builds the total net in three steps: the working orders, the positions held, then the order
// itself as if it were filled. With 2 futures bought in working orders, a position of -5 and an
// order to buy 3, the total is 2 - 5 + 3 = 0.
void ApprovalWizardRules::OnPositionResult(const PositionQueryResult& result) {
    if (!Matches(result.getCookie(), result.getAccount())) return;
    positionsFreshness_.OnAnswer(AnswerSucceeded(result.getSuccess()));
    // A failed query says nothing about the positions: the rows and the nets stay, marked.
    if (positionsFreshness_.OutOfDate()) return;
    positions_.clear();
    highlighted_ = -1;
    if (result.count() == 0) return;
    // Each answer counts afresh from the working orders' part.
    futuresNet_ = workingFutures_;
    optionsNet_ = workingOptions_;
    shortOption_ = workingShort_;
    const std::wstring orderContract = TextOrEmpty(order_->getContractCode());
    const auto agent = host_.agent();
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        qmx::ZqSharedPtrT<api::IPosition> position;
        if (result.item(i, std::addressof(position)) != 0 || !position) break;
        positions_.push_back(position);
        const std::wstring code = TextOrEmpty(position->getContractCode());
        // Taken after the push_back, so size less one is this position's own row.
        if (code == orderContract) highlighted_ = static_cast<int>(positions_.size()) - 1;
        std::uint8_t local = 0, tradable = 0, type = 0;
        // The position keeps its row in the list; it is only left out of the nets.
        if (!agent || agent->getContractFlags(code.c_str(), &local, &tradable, &type) != 0)
            continue;
        const int net = position->getNetQuantity().value;
        if (type == 'F') {
            futuresNet_ += net;
        } else if (type == 'C' || type == 'P') {
            optionsNet_ += net;
            // A single net short option position is enough, however many options are held long
            // elsewhere.
            if (net < 0) shortOption_ = true;
        }
    }
    std::uint8_t local = 0, tradable = 0, type = 0;
    if (!agent || agent->getContractFlags(orderContract.c_str(), &local, &tradable, &type) != 0)
        return;
    AddToNets(orderContract, order_->getInteger3().value, IsBuy(*order_), true);
    if (futuresNet_ == 0 && !shortOption_ && optionsNet_ > 0) longOptions_ = true;
}

// The kind says which answer to expect and the cast confirms it; an object of another type is
// ignored, not misread.
void ApprovalWizardRules::OnQueryResult(WParam kind, const qmx::ISharedObject* result) {
    if (result == nullptr) return;
    if (kind == 1) {
        const auto* answer = dynamic_cast<const SGetAllBalance_MultiCurrResult*>(result);
        if (answer == nullptr || !Matches(answer->getCookie(), answer->getAccount())) return;
        Balance b;
        b.cheque = ToOptional(answer->getAmount1());
        b.cashTransfer = ToOptional(answer->getAmount2());
        b.balance = ToOptional(answer->getAmount3());
        b.equity = ToOptional(answer->getAmount3Plus4());
        b.floatingPL = ToOptional(answer->getAmount4());
        b.allowance = ToOptional(answer->getAmount5());
        // The amounts are not numbered in the order of the fields: 7 is the margin, 6 its limit.
        b.margin = ToOptional(answer->getAmount7());
        b.marginLimit = ToOptional(answer->getAmount6());
        b.marginWithOS = ToOptional(answer->getAmount8());
        // Kept as numbers for the deficit in Decide and for the record, while the fields below
        // hold display text. That balance_ is set says only that an answer came; single amounts
        // may still be missing and then show as 0.
        balance_ = b;
        auto grouped = [](const std::optional<double>& v) {
            return FormatGrouped(v.value_or(0), 0);
        };
        fields_[kCheque] = grouped(b.cheque);
        fields_[kCashTransfer] = grouped(b.cashTransfer);
        fields_[kBalance] = grouped(b.balance);
        fields_[kFloatingPL] = grouped(b.floatingPL);
        fields_[kEquity] = grouped(b.equity);
        fields_[kAllowance] = grouped(b.allowance);
        fields_[kMarginLimit] = grouped(b.marginLimit);
        fields_[kMargin] = grouped(b.margin);
        fields_[kMarginWithOS] = grouped(b.marginWithOS);
        const double withOS = b.marginWithOS.value_or(0);
        if (withOS > 0) {
            // The allowance counts for at most a quarter of the equity.
            const double equity = b.equity.value_or(0);
            const double allowance = b.allowance.value_or(0);
            // With equity 1000 and margin 500, an allowance of 100 is below 250 and gives 1100 /
            // 500 = 2.2; an allowance of 400 is capped and gives 1250 / 500 = 2.5.
            const double numerator = allowance < 0.25 * equity ? equity + allowance : 1.25 * equity;
            fields_[kMarginRatio] = FormatGrouped(numerator / withOS, 5);
        } else {
            fields_[kMarginRatio] = L"---";
        }
    } else if (kind == 2) {
        const auto* answer = dynamic_cast<const GetSupervisorEquityResult*>(result);
        if (answer == nullptr || !Matches(answer->getCookie(), answer->getAccount())) return;
        const double single = answer->getEquity1().value;
        const double limit = answer->getEquity2().value;
        const double today = answer->getEquity3().value;
        fields_[kTodayApproved] = Dollars(today);
        fields_[kSingleTradeLimit] = Dollars(single);
        // A limit of 500000 with 120000 approved today leaves 380000. The single-trade limit plays
        // no part, and the result is negative once today's total exceeds the limit.
        fields_[kEquityRemaining] = Dollars(limit - today);
    }
}

// Without an order the window takes the buy colour.
ColorRef ApprovalWizardRules::WindowColour() const {
    return !order_ || IsBuy(*order_) ? kBuyColour : kSellColour;
}

std::wstring ApprovalWizardRules::PositionCellText(int row, int column) const {
    if (row < 0 || row >= PositionCount()) return {};
    const api::IPosition& p = *positions_[static_cast<std::size_t>(row)];
    // A missing figure leaves its cell empty, so it can be told from a real 0.
    auto quantity = [](const api::OptionalValue<std::int32_t>& v) {
        return v.HasValue() ? FormatInt(v.value) : std::wstring();
    };
    auto money = [](const api::OptionalValue<double>& v) {
        return v.HasValue() ? FormatFixed(v.value, 2) : std::wstring();
    };
    switch (column) {
        case 0:
            return TextOrEmpty(p.getContractCode());
        case 1:
            return quantity(p.getLongQuantity());
        case 2:
            return quantity(p.getShortQuantity());
        case 3:
            return quantity(p.getNetQuantity());
        case 4:
            return money(p.getNumber1());
        case 5:
            return money(p.getNumber2());
        case 6:
            return money(p.getNumber3());
        case 7:
            return money(p.getNumber4());
        default:
            return {};
    }
}

std::wstring ApprovalWizardRules::WorkingCellText(int row, int column) const {
    if (row < 0 || row >= WorkingCount()) return {};
    // The columns come from MarkedOrderColumns, so a change to that list changes what each index
    // shows here.
    const auto columns = MarkedOrderColumns();
    if (column < 0 || column >= static_cast<int>(columns.size())) return {};
    return OrderFieldText(accounts_, *working_[static_cast<std::size_t>(row)],
                          columns[static_cast<std::size_t>(column)].kind, false);
}

// Reads the order and the balance directly and the remaining values from the fields, so it has to
// run before Reset, after which it would yield only "{}". Every value is written as a string,
// numbers too. The balance entries are absent until a balance has arrived.
std::wstring ApprovalWizardRules::BuildApprovalRecord() const {
    if (!order_) return L"{}";
    std::wstring record = L"{";
    auto pair = [&record](const wchar_t* key, const std::wstring& value) {
        // The opening brace is one character, so a longer record already holds a pair and needs a
        // comma.
        if (record.size() > 1) record += L",";
        record += L"\"";
        record += key;
        record += L"\":\"" + JsonEscape(value) + L"\"";
    };
    const api::IOrderDetail& o = *order_;
    pair(L"ordernumber", TextOrEmpty(o.getOrderNumber()));
    pair(L"contract", TextOrEmpty(o.getContractCode()));
    pair(L"buysell", IsBuy(o) ? L"Buy" : L"Sell");
    pair(L"price", FormatOptionalDouble(ToOptional(o.getNumber1()), true));
    pair(L"quantity", FormatInt(o.getInteger3().value));
    pair(L"inputby", TextOrEmpty(o.getText9()));
    pair(L"code", TextOrEmpty(o.getText4()));
    pair(L"name", Field(kAccountName));
    pair(L"ae", Field(kAECode));
    if (balance_) {
        const Balance& b = *balance_;
        pair(L"cheque", FormatOptionalDouble(b.cheque, true));
        pair(L"cashtrf", FormatOptionalDouble(b.cashTransfer, true));
        pair(L"balance", FormatOptionalDouble(b.balance, true));
        pair(L"fpl", FormatOptionalDouble(b.floatingPL, true));
        pair(L"equity", FormatOptionalDouble(b.equity, true));
        pair(L"allowance", FormatOptionalDouble(b.allowance, true));
        pair(L"marginlimit", FormatOptionalDouble(b.marginLimit, true));
        pair(L"margin", FormatOptionalDouble(b.margin, true));
        pair(L"marginwos", FormatOptionalDouble(b.marginWithOS, true));
    }
    pair(L"marginratio", Field(kMarginRatio));
    pair(L"currentaccount", Field(kLoginId));
    pair(L"todayapproval", Field(kTodayApproved));
    // Double quotes in the remark become blanks before pair escapes the rest, so no escaped quote
    // appears in this entry.
    std::wstring remark = postil;
    for (auto& c : remark)
        if (c == L'"') c = L' ';
    pair(L"postil", remark);
    pair(L"equtityremain", Field(kEquityRemaining));
    pair(L"singletradelimit", Field(kSingleTradeLimit));
    pair(L"approvalreason", Field(kApprovalReason));
    // An index outside the list, such as -1, gives empty text. Both reasons are recorded whichever
    // way the decision goes; the one that applies is passed to the agent separately.
    auto reason = [](const std::vector<std::wstring>& list, int index) {
        return index >= 0 && index < static_cast<int>(list.size())
                   ? list[static_cast<std::size_t>(index)]
                   : std::wstring();
    };
    pair(L"approvereason", reason(approveReasons, approveIndex));
    pair(L"rejectreason", reason(rejectReasons, rejectIndex));
    record += L"}";
    return record;
}

// NotSent means the agent was never asked, Refused that the call failed and the order is still
// loaded, Sent that it was accepted and the window cleared.
ApprovalOutcome ApprovalWizardRules::Decide(bool approve) {
    const std::wstring record = BuildApprovalRecord();
    const auto& list = approve ? approveReasons : rejectReasons;
    const int index = approve ? approveIndex : rejectIndex;
    const std::wstring reason = index >= 0 && index < static_cast<int>(list.size())
                                    ? list[static_cast<std::size_t>(index)]
                                    : std::wstring();
    if (reason.empty()) return ApprovalOutcome::NotSent;
    // The window stood hidden behind the lock meanwhile: the order may have been decided.
    if (loadedAway_ != window_kit::AwaySpells() && !StillAwaitsApproval()) {
        Reset();
        return ApprovalOutcome::NotSent;
    }
    // A rejection needs the balance as well, since the deficit goes with either decision; for
    // Reject this is the only test of it.
    if (!balance_) {
        ShowInfoDialog(LoadLocalizedString(kTextNoBalance));
        return ApprovalOutcome::NotSent;
    }
    // Negative when the equity does not cover the margin: 800 less 1000 gives -200. A missing
    // amount counts as 0.
    const std::wstring deficit = FormatOptionalDouble(
        balance_->equity.value_or(0) - balance_->marginWithOS.value_or(0), false);
    const auto agent = host_.agent();
    const std::wstring version = host_.productVersion();
    // Having no agent counts as a failed call and takes the same path as a refusal, leaving the
    // order loaded.
    const int rc = !agent    ? -1
                   : approve ? agent->approveOrder(version.c_str(), reason.c_str(), record.c_str(),
                                                   order_, deficit.c_str())
                             : agent->rejectOrder(version.c_str(), reason.c_str(), record.c_str(),
                                                  order_, deficit.c_str());
    // Noted once it is on its way (the agent took it), like every request the program sends:
    // its answer never comes back, so an exit before the order's reply names it.
    if (rc == 0 && order_) Requests().NoteDecision(*order_, approve);
    if (rc != 0) {
        // The order stays where it was, and the trader hears why when the link was down.
        ShowInfoDialog(
            LoadLocalizedString(rc == api::kErrLinkDown ? kTextGatewayLinkDown : kTextOrderFailed));
        return ApprovalOutcome::Refused;
    }
    // Comes after the decision has been noted, which still needs order_.
    Reset();
    return ApprovalOutcome::Sent;
}

// Answers false only when the approval list was fetched and lacks the order, and then tells the
// user. A list that cannot be fetched proves nothing, so the order counts as still waiting.
bool ApprovalWizardRules::StillAwaitsApproval() const {
    const auto agent = host_.agent();
    qmx::ZqSharedPtrT<api::IOrderDetailView> view;
    if (!order_ || !agent ||
        agent->queryOrders(true, kOrderListApproval, std::addressof(view)) != 0 || !view)
        return true;
    const std::wstring number = TextOrEmpty(order_->getOrderNumber());
    for (std::uint32_t i = 0; i < view->count(); ++i) {
        OrderPtr listed;
        // An unreadable item is skipped here instead of ending the search: stopping early could
        // declare a waiting order gone.
        if (view->item(i, std::addressof(listed)) == 0 && listed &&
            TextOrEmpty(listed->getOrderNumber()) == number)
            return true;
    }
    ShowInfoDialog(LoadLocalizedString(kTextNoLongerAwaitsApproval));
    return false;
}

// True means the message has been shown and the caller should stop.
bool ApprovalWizardRules::TellIfLinkDown() const {
    if (host_.gatewayUp()) return false;
    ShowInfoDialog(LoadLocalizedString(kTextGatewayLinkDown));
    return true;
}

// Writes to focus only when the reason or the balance is missing; on other outcomes the caller's
// value stays as it was.
ApprovalOutcome ApprovalWizardRules::Approve(int* focus) {
    if (!order_ || !MayApprove()) return ApprovalOutcome::NotSent;
    // Said first: during an outage the balance never came, and nothing could go anyway.
    if (TellIfLinkDown()) return ApprovalOutcome::NotSent;
    // Asked afresh instead of relying on what SetOrder found, as the record may have changed while
    // the order was on screen.
    const auto agent = host_.agent();
    std::uint8_t black = 0;
    if (agent) agent->checkEstablishClient(TextOrEmpty(order_->getText4()).c_str(), &black);
    if (black) {
        // Lives to the end of this block and so covers the whole time the question is open.
        const window_kit::AskAgainOnlyIf stillAwaits([this] { return StillAwaitsApproval(); });
        if (!ShowConfirmDialog(kBlackRecordQuestion)) return ApprovalOutcome::NotSent;
    }
    // Tested ahead of Decide, which would also send nothing but cannot tell the caller where to
    // put the focus.
    const bool ready = !approveReasons.empty() && approveIndex >= 0 &&
                       approveIndex < static_cast<int>(approveReasons.size()) &&
                       !approveReasons[static_cast<std::size_t>(approveIndex)].empty() &&
                       balance_.has_value();
    if (!ready) {
        if (focus != nullptr) *focus = kApproveReasons;
        if (!balance_) ShowInfoDialog(LoadLocalizedString(kTextNoBalance));
        return ApprovalOutcome::NotSent;
    }
    return Decide(true);
}

// Unlike Approve it asks nothing about a black record. A missing reason ends in Decide without a
// message, a missing balance with one.
ApprovalOutcome ApprovalWizardRules::Reject() {
    if (!order_ || !MayApprove()) return ApprovalOutcome::NotSent;
    if (TellIfLinkDown()) return ApprovalOutcome::NotSent;
    return Decide(false);
}

}  // namespace dorvane::vexa::frontend
