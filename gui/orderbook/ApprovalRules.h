#pragma once
#include <map>
#include <string>
#include <vector>

#include "api/include/IPosition.h"
#include "api/include/IResults.h"
#include "gui/common/EventBridge.h"
#include "gui/common/ListFreshness.h"
#include "gui/orderbook/OrderBookHost.h"
#include "gui/orderbook/OrderBookRules.h"
#include "gui/orderbook/OrderListRows.h"

// The "Order Approval" window's rules: the order under approval with the figures a supervisor
// judges it by (account, balance, limits, positions, working orders), the long-options warning,
// the margin ratio, and the decision with its approval record.
namespace dorvane::vexa::frontend {

namespace approval {
// The requester id of the window's queries.
inline constexpr int kRequesterId = 390;
// Value fields.
inline constexpr int kOrderNo = 1532, kContract = 1533, kSide = 1193, kPrice = 1534,
                     kQuantity = 1535, kInputer = 1196, kAccount = 1536, kAccountName = 1198,
                     kAECode = 1199, kCheque = 1200, kCashTransfer = 1201, kBalance = 1202,
                     kFloatingPL = 1203, kEquity = 1204, kAllowance = 1205, kMarginLimit = 1206,
                     kMargin = 1207, kMarginWithOS = 1208, kMarginRatio = 1209,
                     kEquityRemaining = 1210, kSingleTradeLimit = 1211, kApprovalReason = 1212,
                     kLoginId = 1541, kTodayApproved = 1543, kBlackRecord = 1547;
// Labels drawn in colours of their own.
inline constexpr int kMarginWithOSLabel = 1527, kMarginRatioLabel = 1528,
                     kEquityRemainingLabel = 1529, kSingleTradeLimitLabel = 1530,
                     kApprovalReasonLabel = 1531, kTodayApprovedLabel = 1542;
// Buttons, combos and the warning.
inline constexpr int kApprove = 1537, kReject = 1538, kCancel = 1550, kApproveReasons = 1546,
                     kRejectReasons = 1548, kLongOptionsWarning = 1549, kPostil = 1247;
inline constexpr ColorRef kBuyColour = 0xC0C0FF;
inline constexpr ColorRef kSellColour = 0xC0FFFF;
inline constexpr ColorRef kHighlightedPosition = 0xFFCC66;
inline constexpr wchar_t kBlackRecordQuestion[] = L"Are you sure ? (Black record account)";
}  // namespace approval

// What the decision buttons did.
enum class ApprovalOutcome {
    Sent,     // handed to the agent; the window resets and hides
    NotSent,  // refused before sending (right, link down, black record, reason, no balance yet)
    Refused,  // the agent refused it; the window keeps the order and its data
};

class ApprovalWizardRules {
public:
    explicit ApprovalWizardRules(OrderBookHost& host);

    // A value field's text ("-" after a reset).
    std::wstring Field(int id) const;
    bool HoldsOrder() const { return static_cast<bool>(order_); }
    const OrderPtr& order() const { return order_; }
    bool HasBalance() const { return balance_.has_value(); }

    void Reset();
    // Loads the order and sends the window's queries; the control to focus (REJECT for a
    // black-record account, else Cancel), 0 when the user may not approve (nothing is held).
    int SetOrder(const OrderPtr& order);
    void OnPositionResult(const PositionQueryResult& result);
    // WM_VEXA_QUERY_RESULT: kind 1 the multi-currency balance, 2 the supervisor's limits.
    void OnQueryResult(WParam kind, const qmx::ISharedObject* result);
    // The order books were recovered: the working orders of the order's account are read again
    // from them, and its positions and balances asked again.
    void OnOrdersRecovered();

    ColorRef WindowColour() const;
    bool LongOptionsWarning() const { return longOptions_; }
    int HighlightedPosition() const { return highlighted_; }
    int PositionCount() const { return static_cast<int>(positions_.size()); }
    // The last position query failed: the rows are an earlier answer's (or none came).
    bool PositionsOutOfDate() const { return positionsFreshness_.OutOfDate(); }
    std::wstring PositionCellText(int row, int column) const;
    int WorkingCount() const { return static_cast<int>(working_.size()); }
    std::wstring WorkingCellText(int row, int column) const;

    // The reason lists and their selections, and the hidden remark.
    std::vector<std::wstring> approveReasons;
    std::vector<std::wstring> rejectReasons;
    int approveIndex = 0;
    int rejectIndex = 0;
    std::wstring postil;

    std::wstring BuildApprovalRecord() const;
    // `focus` takes the approve-reason combo when the reason or the balance is missing.
    ApprovalOutcome Approve(int* focus = nullptr);
    ApprovalOutcome Reject();

private:
    struct Balance {
        std::optional<double> cheque, cashTransfer, balance, floatingPL, equity, allowance,
            marginLimit, margin, marginWithOS;
    };
    bool MayApprove() const;
    // The order's account's positions and balances.
    void AskFigures();
    // The order's account's working orders from the books, and their part of the nets.
    void LoadWorking();
    bool Matches(std::int32_t cookie, const api::OptionalText& account) const;
    void AddToNets(const std::wstring& code, std::int32_t quantity, bool buy, bool fromOrder);
    ApprovalOutcome Decide(bool approve);
    // Whether the order still awaits approval in the books now; told when it no longer does. A
    // list that cannot be read says nothing against it.
    bool StillAwaitsApproval() const;
    // While the gateway link is down, says that nothing was sent and returns true.
    bool TellIfLinkDown() const;

    OrderBookHost& host_;
    HostAccounts accounts_;
    std::map<int, std::wstring> fields_;
    OrderPtr order_;
    // The trader's spells away when the order was loaded: a decision after a lock is checked
    // against the books first.
    std::uint64_t loadedAway_ = 0;
    std::optional<Balance> balance_;
    OrderList working_;
    std::vector<qmx::ZqSharedPtrT<api::IPosition>> positions_;
    int highlighted_ = -1;
    // The working orders' part of the nets, kept so each positions answer starts again from it.
    int workingFutures_ = 0, workingOptions_ = 0;
    bool workingShort_ = false;
    int futuresNet_ = 0, optionsNet_ = 0;
    bool shortOption_ = false;
    bool longOptions_ = false;
    ListFreshness positionsFreshness_;
};

// A text as a JSON string's content: quote, backslash and control characters escaped.
std::wstring JsonEscape(const std::wstring& text);

}  // namespace dorvane::vexa::frontend
