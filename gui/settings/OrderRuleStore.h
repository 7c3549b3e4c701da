#pragma once
#include <memory>
#include <string>
#include <vector>

// The user's automatic trading rules: OCO rules waiting on a placed order, automatic OCO
// trigger rules and the two hot-key rules (F1/F2 buy side, F5/F6 sell side), kept in
// "OrderRule.ini" in the per-user folder. GUI thread only.
namespace dorvane::vexa::frontend {

inline constexpr const wchar_t* kOrderRuleFileName = L"OrderRule.ini";

// Price sources: 0 Last, 1 Bid, 2 Ask; conditions 0 "<=", 1 ">="; 255 any other number met.
inline constexpr int kUnknownRuleValue = 255;
inline constexpr int kRuleWaiting = 1;
// The order number of a rule whose order (an automatic rule's) was sent and not yet answered.
inline constexpr const wchar_t* kRuleOrderUnanswered = L"-";
inline constexpr int kRuleEnded = 2;

// What became of an OCO rule's pair of orders (kept beside Status, in keys of its own):
// not placed yet, sent and not yet answered, both legs on the gateway, a leg that could not
// be placed (the rule then protects nothing), or its stop leg (StopOrderNo, the old one until
// the new one is answered) being cut to the lots still open. Each is written before the request
// it leads to goes, so that the next start catches up with it.
inline constexpr int kLegsNone = 0;
inline constexpr int kLegsPlacing = 1;
inline constexpr int kLegsPlaced = 2;
inline constexpr int kLegsFailed = 3;
inline constexpr int kLegsCutting = 4;
// How a rule whose pair went out ended, where one leg ended the other: its limit leg filled
// (the stop leg withdrawn), its stop leg triggered (the limit leg withdrawn).
inline constexpr int kEndedOther = 0;
inline constexpr int kEndedLimitFilled = 1;
inline constexpr int kEndedStopFired = 2;
// Both legs traded (the other leg filled before its withdrawal could take it).
inline constexpr int kEndedBothTraded = 3;

// A request a rule sent whose answer it has not heard yet, saved before it goes: a run that
// ends (or a link that drops) before the answer leaves it for the next catch-up, which looks for
// its outcome in the books rather than guessing from look-alikes.
enum class OCORequestKind {
    Limit = 0,          // its limit leg
    Stop = 1,           // its stop leg (a cut's new one too)
    WithdrawLimit = 2,  // of Target
    WithdrawStop = 3,   // of Target
    CutStop = 4,        // Target withdrawn, to enter a stop for Lots again
    Order = 5,          // an automatic rule's order
};
struct OCORequest {
    int Id = 0;  // unique within its rule
    OCORequestKind Kind = OCORequestKind::Limit;
    int Lots = 0;
    // Limit leg and order: its price; stop leg: its trigger.
    double Price = 0;
    std::wstring Target;
    // The newest order or stop number known when it went: what it placed can only be a later
    // one, never a look-alike that stood before it.
    std::wstring After;
    // When it went, seconds since the epoch (shown to nobody; kept for whoever reads the file).
    long long Since = 0;
    // Its answer was lost (or the run ended before it): the catch-up settles it.
    bool Unknown = false;
    bool operator==(const OCORequest&) const = default;
};
// The journal as kept in the file, and read back (entries that do not read are left out).
std::wstring RequestsText(const std::vector<OCORequest>& requests);
std::vector<OCORequest> RequestsOfText(const std::wstring& text);

// Ids come from one counter per rule type, first value 1, taken by every construction.
int NextOCOContractEntryId();
int NextOCOAutoContractEntryId();

struct OCOContractEntry {
    std::wstring RefNo;
    std::wstring Contract;
    std::wstring Account;
    int Side = 0;
    int Quantity = 0;
    int FilledQuantity = 0;
    int Status = 0;
    int AHFT = 0;
    double Price = 0;
    double StopPriceDiff = 0;
    double StopLimitPriceDiff = 0;
    double StopLossPriceDiff = 0;
    double StopLossLimitPriceDiff = 0;
    // The gateway's numbers of the limit leg (an order) and of the stop leg (a stop order), and
    // the legs' state (kLegs*): a restart places nothing again and still follows both legs.
    std::wstring LimitOrderNo;
    std::wstring StopOrderNo;
    int LegState = kLegsNone;
    // The stop leg's lots as last placed, once a partly filled limit leg cut it (0: the pair's
    // quantity, FilledQuantity).
    int StopQuantity = 0;
    // The lots of its order that this rule and those before it for the same order account for
    // (0: its FilledQuantity): a fill of the order beyond them gets a pair of its own.
    int OrderFilled = 0;
    // Its limit leg waits for the supervisor's approval, as the books last showed (not kept in
    // the file: the catch-up after the login finds it again).
    bool LimitAwaitingApproval = false;
    int EndedHow = kEndedOther;
    // Requests in flight (the journal), saved before each goes.
    std::vector<OCORequest> Requests;
    // Whether its record had a journal (older files did not): without one, legs left placing
    // are looked for among orders after its own, as before.
    bool JournalKept = true;
    // Its stop leg fired and the order it placed waits for the supervisor's approval (not kept:
    // the catch-up finds it again).
    bool StopOrderAwaitingApproval = false;
    int id = NextOCOContractEntryId();
};

// A rule's pair quantities as kept (the defaults above resolved).
int StopLegQuantity(const OCOContractEntry& rule);
int OrderLotsAccounted(const OCOContractEntry& rule);
// Whether a reply's reference, account and contract are those of the order the rule is for.
bool IsRuleOrder(const OCOContractEntry& rule, const std::wstring& ref, const std::wstring& account,
                 const std::wstring& contract);
// A rule that still holds a pair on the gateway: waiting, its legs on their way or placed (a
// refused leg may leave the other one there).
bool LegsOut(const OCOContractEntry& rule);
// "OCO of order 1001 (HSIZ6, A12345)": how the trader is told which rule.
std::wstring OCORuleName(const OCOContractEntry& rule);

struct OCOAutoContractEntry {
    std::wstring Contract;
    std::wstring Account;
    int CompareObjectForOCO = 0;
    int CompareOperationForOCO = 1;
    double CompareLimitPrice = 0;
    int Side = 0;
    int CompareObjectForMarket = 0;
    double MarketPriceDiff = 0;
    int Quantity = 0;
    double LimitPriceDiff = 0;
    double StopPriceDiff = 0;
    double StopLimitPriceDiff = 0;
    int AHFT = 0;
    int id = NextOCOAutoContractEntryId();
};

struct HotKeyRule {
    explicit HotKeyRule(int side) : Side(side) {}
    bool PlaceMarketOrder = false;
    bool PlaceOCOOrder = false;
    bool TPlus1 = false;
    int CompareObjectForMarket = 0;
    double MarketPriceDiff = 0;
    double LimitPriceDiff = 0;
    double StopPriceDiff = 0;
    double StopLimitPriceDiff = 0;
    int CompareObjectForAutoOCO = 0;
    double CompareLimitPriceForAutoOCO = 0;
    std::wstring Contract;
    std::wstring Account;
    int Side;
    int Quantity = 0;
    bool operator==(const HotKeyRule&) const = default;
};

class OrderRuleStore {
public:
    using OCOContractEntries = std::vector<std::shared_ptr<OCOContractEntry>>;
    using OCOAutoContractEntries = std::vector<std::shared_ptr<OCOAutoContractEntry>>;

    OrderRuleStore() = default;

    // Appends the rules of "OrderRule.ini" in `folder`; reads the hot-key rules.
    void load(const std::wstring& folder);
    // Rewrites "OrderRule.ini" in `folder` (created when missing); false when it failed.
    bool save(const std::wstring& folder) const;
    // Converts "OCOOrder.ini" of an older folder, appending to the rules. Returns the number of
    // rules left out because their list was full.
    int importLegacyFile(const std::wstring& legacyFolder);

    // Append a rule unless its list is full (then the user is told and the result is false).
    bool addOCOContractEntry(std::shared_ptr<OCOContractEntry> entry);
    // Whether the OCO list takes no more rules (for callers that tell it themselves).
    bool ocoListFull() const;
    bool addOCOAutoContractEntry(std::shared_ptr<OCOAutoContractEntry> entry);
    // Erase the first rule with this id; false when none has it.
    bool removeOCOContractEntry(int id);
    bool removeOCOAutoContractEntry(int id);

    const OCOContractEntries& ocoContractEntries() const { return m_oco; }
    // Rules the trader removed whose legs' withdrawals wait for the gateway link, each with only
    // the numbers still to withdraw: kept apart from the rules (they protect nothing), so that
    // the next start sends them.
    OCOContractEntries& withdrawingOCOEntries() { return m_withdrawing; }
    const OCOContractEntries& withdrawingOCOEntries() const { return m_withdrawing; }
    const OCOAutoContractEntries& ocoAutoContractEntries() const { return m_autoOco; }
    // The buy-side rule for side 1, the sell-side rule for any other side.
    HotKeyRule& getHotKeyRule(int side) { return side == 1 ? m_bid : m_ask; }
    const HotKeyRule& getHotKeyRule(int side) const { return side == 1 ? m_bid : m_ask; }

private:
    OCOContractEntries m_oco;
    OCOContractEntries m_withdrawing;
    OCOAutoContractEntries m_autoOco;
    HotKeyRule m_bid{1};
    HotKeyRule m_ask{0};
};

}  // namespace dorvane::vexa::frontend
