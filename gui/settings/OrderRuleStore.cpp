/*
 * Keeps order rules in memory and moves them to and from one profile file: OCO rules, OCO rules
 * whose legs are being withdrawn, automatic OCO rules and two hot-key rules. The numbered rules
 * are described by field tables that ReadRule and WriteRules both walk, so the two directions
 * share keys and order. Rule numbers start at 1 and must have no gaps, since reading a section
 * stops at the first rule that fails. Leg data is handled apart, and its absence does not reject a
 * rule. load appends without clearing, so it expects an empty store.
 */
#include "gui/settings/OrderRuleStore.h"

#include <algorithm>

#include "gui/common/Folders.h"
#include "gui/common/ValueFormat.h"
#include "gui/settings/ProfileFile.h"
#include "gui/settings/SettingsText.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr const wchar_t* kOCOSection = L"OCO";
constexpr const wchar_t* kAutoOCOSection = L"AutoOCO";
// A section of its own, so that a program that does not know it leaves it alone.
constexpr const wchar_t* kWithdrawingSection = L"OCO_Withdrawing";
// The hot-key rules have one section each with plain keys, not numbered ones.
constexpr const wchar_t* kHotKeyBidSection = L"HotKey_Bid";
constexpr const wchar_t* kHotKeyAskSection = L"HotKey_Ask";

// How a numbered rule key is kept: a text, an int, a double, a price source (0-2, else 255;
// written -1) or a condition (0-1, else 255; written -1).
enum class FieldKind { Text, Int, Double, PriceSource, Condition };

// Ties a key to one member of Entry. Only the member pointer that fits kind is set and the others
// stay null, so kind decides which one may be dereferenced.
template <typename Entry>
struct RuleField {
    const wchar_t* key;
    FieldKind kind;
    std::wstring Entry::*text = nullptr;
    int Entry::*number = nullptr;
    double Entry::*real = nullptr;
};

template <typename Entry>
constexpr RuleField<Entry> TextField(const wchar_t* key, std::wstring Entry::*m) {
    return {key, FieldKind::Text, m};
}
// Also serves PriceSource and Condition, which are stored in int members and differ just in how
// they are mapped on reading and writing.
template <typename Entry>
constexpr RuleField<Entry> IntField(const wchar_t* key, int Entry::*m,
                                    FieldKind kind = FieldKind::Int) {
    return {key, kind, nullptr, m};
}
template <typename Entry>
constexpr RuleField<Entry> DoubleField(const wchar_t* key, double Entry::*m) {
    return {key, FieldKind::Double, nullptr, nullptr, m};
}

using Oco = OCOContractEntry;
using Auto = OCOAutoContractEntry;

// Keys in the order they are written and read.
constexpr RuleField<Oco> kOCOFields[] = {
    TextField(L"ORDER_RefNo", &Oco::RefNo),
    TextField(L"ORDER_Contract", &Oco::Contract),
    DoubleField(L"ORDER_Price", &Oco::Price),
    IntField(L"ORDER_Quantity", &Oco::Quantity),
    IntField(L"ORDER_FilledQuantity", &Oco::FilledQuantity),
    DoubleField(L"ORDER_Stop_Price_Diff", &Oco::StopPriceDiff),
    DoubleField(L"ORDER_Stop_Limit_Price_Diff", &Oco::StopLimitPriceDiff),
    DoubleField(L"ORDER_Stop_Loss_Price_Diff", &Oco::StopLossPriceDiff),
    DoubleField(L"ORDER_Stop_Loss_Limit_Price_Diff", &Oco::StopLossLimitPriceDiff),
    IntField(L"ORDER_Status", &Oco::Status),
    IntField(L"ORDER_Side", &Oco::Side),
    TextField(L"ORDER_Account", &Oco::Account),
    IntField(L"ORDER_AHFT", &Oco::AHFT),
};

// Keys added after the file's own: a file without them reads as a rule whose legs were never
// placed.
constexpr const wchar_t* kLimitOrderNoKey = L"ORDER_Limit_OrderNo";
constexpr const wchar_t* kStopOrderNoKey = L"ORDER_Stop_OrderNo";
constexpr const wchar_t* kLegStateKey = L"ORDER_Legs_State";
// Later still: a file without them reads as a pair of the rule's own quantity, accounting for
// that many lots of its order.
constexpr const wchar_t* kStopQuantityKey = L"ORDER_Stop_Quantity";
constexpr const wchar_t* kOrderFilledKey = L"ORDER_Order_Filled";
constexpr const wchar_t* kEndedHowKey = L"ORDER_Ended_How";
// Passed to getString for the journal, whose text grows with each request.
constexpr int kJournalBuffer = 4096;
// The journal: absent in older files, whose rules left placing or cutting are looked for as
// those runs did.
constexpr const wchar_t* kRequestsKey = L"ORDER_Requests";

constexpr RuleField<Auto> kAutoOCOFields[] = {
    TextField(L"ORDER_Contract", &Auto::Contract),
    TextField(L"ORDER_Account", &Auto::Account),
    IntField(L"ORDER_CompareObjectForMarket", &Auto::CompareObjectForMarket,
             FieldKind::PriceSource),
    IntField(L"ORDER_CompareObjectForOCO", &Auto::CompareObjectForOCO, FieldKind::PriceSource),
    IntField(L"ORDER_CompareOperationForOCO", &Auto::CompareOperationForOCO, FieldKind::Condition),
    IntField(L"ORDER_Side", &Auto::Side),
    IntField(L"ORDER_Quantity", &Auto::Quantity),
    IntField(L"ORDER_AHFT", &Auto::AHFT),
    DoubleField(L"ORDER_CompareLimitPrice", &Auto::CompareLimitPrice),
    DoubleField(L"ORDER_MarketPriceDiff", &Auto::MarketPriceDiff),
    DoubleField(L"ORDER_LimitPriceDiff", &Auto::LimitPriceDiff),
    DoubleField(L"ORDER_StopPriceDiff", &Auto::StopPriceDiff),
    DoubleField(L"ORDER_StopLimitPriceDiff", &Auto::StopLimitPriceDiff),
};

// Used on reading. With last = 2, the values 0 to 2 are kept, while 3 or -1 becomes
// kUnknownRuleValue.
int MapRange(int value, int last) {
    return value >= 0 && value <= last ? value : kUnknownRuleValue;
}
// Used on writing. An unknown value goes out as -1, which MapRange turns back into
// kUnknownRuleValue, so it survives a save and load.
int WrittenRange(int value, int last) {
    return value >= 0 && value <= last ? value : -1;
}

// For example, ORDER_Price with n = 3 gives ORDER_Price_3.
std::wstring NumberedKey(const wchar_t* base, int n) {
    return std::wstring(base) + L"_" + std::to_wstring(n);
}

// Reads the fields of rule `n`; false when a key is missing or does not parse.
template <typename Entry, std::size_t N>
bool ReadRule(const ProfileFile& file, const wchar_t* section, const RuleField<Entry> (&fields)[N],
              int n, Entry& entry) {
    // Fields are stored as they are read, so after a false result entry may be half filled and
    // must be thrown away, as load does.
    for (const RuleField<Entry>& field : fields) {
        const std::wstring text = file.getString(section, NumberedKey(field.key, n));
        // An empty text counts as a missing key, which is also how the end of the list is noticed.
        if (text.empty()) return false;
        switch (field.kind) {
            case FieldKind::Text:
                entry.*field.text = text;
                break;
            case FieldKind::Double: {
                const OptionalDouble value = ParseOptionalDouble(text);
                if (!value) return false;
                entry.*field.real = *value;
                break;
            }
            // Covers the three int kinds. A number out of range does not reject the rule: a
            // condition of 5 is read as unknown, whereas text that is no number returns false.
            default: {
                const OptionalInt value = ParseOptionalInt(text);
                if (!value) return false;
                entry.*field.number = field.kind == FieldKind::PriceSource ? MapRange(*value, 2)
                                      : field.kind == FieldKind::Condition ? MapRange(*value, 1)
                                                                           : *value;
            }
        }
    }
    return true;
}

// `extra` writes keys of a rule that follow its numbered fields (null: none).
template <typename Entry, std::size_t N>
void WriteRules(ProfileFile& file, const wchar_t* section, const RuleField<Entry> (&fields)[N],
                const std::vector<std::shared_ptr<Entry>>& rules,
                void (*extra)(ProfileFile&, const Entry&, int) = nullptr) {
    // Without this, keys of removed rules would stay behind: after going from three rules to two,
    // the old keys ending in _3 would be read back as a rule.
    file.eraseSection(section);
    int n = 0;
    for (const auto& rule : rules) {
        // Numbers follow the position in the list, so removing a rule closes the gap at the next
        // save.
        ++n;
        for (const RuleField<Entry>& field : fields) {
            std::wstring value;
            switch (field.kind) {
                case FieldKind::Text:
                    value = (*rule).*field.text;
                    break;
                case FieldKind::Double:
                    value = FormatOptionalDouble((*rule).*field.real, true);
                    break;
                case FieldKind::Int:
                    value = FormatOptionalInt((*rule).*field.number, true);
                    break;
                case FieldKind::PriceSource:
                    value = FormatInt(WrittenRange((*rule).*field.number, 2));
                    break;
                case FieldKind::Condition:
                    value = FormatInt(WrittenRange((*rule).*field.number, 1));
                    break;
            }
            file.setString(section, NumberedKey(field.key, n), value);
        }
        // Runs under the same number, so the extra keys belong to the rule just written.
        if (extra != nullptr) extra(file, *rule, n);
    }
}

// Nothing here rejects the rule; a missing or unreadable key gets a fallback. The numbered fields
// must have been read before.
void ReadLegs(const ProfileFile& file, int n, OCOContractEntry& rule) {
    rule.LimitOrderNo = file.getString(kOCOSection, NumberedKey(kLimitOrderNoKey, n));
    rule.StopOrderNo = file.getString(kOCOSection, NumberedKey(kStopOrderNoKey, n));
    const OptionalInt state =
        ParseOptionalInt(file.getString(kOCOSection, NumberedKey(kLegStateKey, n)));
    // Accepts whatever lies between the two constants, so a new leg state has to fall within that
    // range to be read back.
    const bool known = state && *state >= kLegsNone && *state <= kLegsCutting;
    const bool legsSent = !rule.LimitOrderNo.empty() || !rule.StopOrderNo.empty();
    // A run that ended while legs were being placed or cut keeps that state: the catch-up after
    // the next login looks for them on the gateway. A state that does not read beside legs that
    // went out is shown as not protecting rather than placed again.
    rule.LegState = known ? *state : legsSent ? kLegsFailed : kLegsNone;
    // A missing, unreadable, zero or negative value becomes 0, which StopLegQuantity and
    // OrderLotsAccounted take as a sign to use FilledQuantity.
    const auto lots = [&](const wchar_t* key) {
        const OptionalInt value =
            ParseOptionalInt(file.getString(kOCOSection, NumberedKey(key, n)));
        return value && *value > 0 ? *value : 0;
    };
    rule.StopQuantity = lots(kStopQuantityKey);
    rule.OrderFilled = lots(kOrderFilledKey);
    const int ended = lots(kEndedHowKey);
    // A number above kEndedBothTraded is kept as kEndedOther; for a missing key ended is 0 and
    // passes through unchanged.
    rule.EndedHow = ended <= kEndedBothTraded ? ended : kEndedOther;
    // A marker no journal holds tells a file written before the journal.
    constexpr wchar_t kAbsent[] = L"?";
    // WriteLegs writes an empty text for a rule without requests, so emptiness alone cannot show
    // that the key is absent. RequestsText cannot produce the marker, because each of its records
    // contains commas.
    const std::wstring requests =
        file.getString(kOCOSection, NumberedKey(kRequestsKey, n), kAbsent, kJournalBuffer);
    rule.JournalKept = requests != kAbsent;
    rule.Requests = rule.JournalKept ? RequestsOfText(requests) : std::vector<OCORequest>{};
    // Whatever was in flight when that run ended is settled from the books.
    for (OCORequest& request : rule.Requests) request.Unknown = true;
}

// The keys must stay the same as in ReadLegs. JournalKept has no key of its own: it follows from
// the presence of the requests key.
void WriteLegs(ProfileFile& file, const OCOContractEntry& rule, int n) {
    file.setString(kOCOSection, NumberedKey(kLimitOrderNoKey, n), rule.LimitOrderNo);
    file.setString(kOCOSection, NumberedKey(kStopOrderNoKey, n), rule.StopOrderNo);
    file.setString(kOCOSection, NumberedKey(kLegStateKey, n), FormatInt(rule.LegState));
    file.setString(kOCOSection, NumberedKey(kStopQuantityKey, n), FormatInt(rule.StopQuantity));
    file.setString(kOCOSection, NumberedKey(kOrderFilledKey, n), FormatInt(rule.OrderFilled));
    file.setString(kOCOSection, NumberedKey(kEndedHowKey, n), FormatInt(rule.EndedHow));
    file.setString(kOCOSection, NumberedKey(kRequestsKey, n), RequestsText(rule.Requests));
}

// Leg state, stop quantity and the way the rule ended are left out: for this section load sets the
// status and leg state itself and does not read the others.
void WriteWithdrawingLegs(ProfileFile& file, const OCOContractEntry& rule, int n) {
    file.setString(kWithdrawingSection, NumberedKey(kLimitOrderNoKey, n), rule.LimitOrderNo);
    file.setString(kWithdrawingSection, NumberedKey(kStopOrderNoKey, n), rule.StopOrderNo);
    // Legs sent whose outcome is not known yet: looked for, then withdrawn.
    file.setString(kWithdrawingSection, NumberedKey(kRequestsKey, n), RequestsText(rule.Requests));
}

bool ValidSide(int side) {
    return side == 0 || side == 1;
}
bool ValidAHFT(int ahft) {
    return ahft == 0 || ahft == 512;
}

// For hot-key values, where unreadable text gives 0 instead of rejecting the whole rule.
double NumberOrZero(const std::wstring& text) {
    return ParseOptionalDouble(text).value_or(0);
}

// Unreadable text gives source 0, but a number out of range gives kUnknownRuleValue: "x" becomes 0
// and "7" becomes unknown.
int HotKeyPriceSource(const std::wstring& text) {
    const OptionalInt value = ParseOptionalInt(text);
    return value ? MapRange(*value, 2) : 0;
}

// Unlike ReadRule this cannot fail: a missing section yields the defaults passed here, with
// contract and account as getString returns them when no default is given.
void ReadHotKey(const ProfileFile& file, const wchar_t* section, HotKeyRule& rule) {
    rule.PlaceMarketOrder =
        ReadTrueIgnoringCase(file.getString(section, L"PlaceMarketOrder", L"False"));
    rule.PlaceOCOOrder = ReadTrueIgnoringCase(file.getString(section, L"PlaceOCOOrder", L"False"));
    rule.TPlus1 = ReadTrueIgnoringCase(file.getString(section, L"TPlus1", L"False"));
    rule.Contract = file.getString(section, L"Contract");
    rule.Account = file.getString(section, L"Account");
    rule.MarketPriceDiff = NumberOrZero(file.getString(section, L"MarketPriceDiff", L"0"));
    rule.LimitPriceDiff = NumberOrZero(file.getString(section, L"LimitPriceDiff", L"0"));
    rule.StopPriceDiff = NumberOrZero(file.getString(section, L"StopPriceDiff", L"0"));
    rule.StopLimitPriceDiff = NumberOrZero(file.getString(section, L"StopLimitPriceDiff", L"0"));
    rule.CompareLimitPriceForAutoOCO =
        NumberOrZero(file.getString(section, L"CompareLimitPriceForAutoOCO", L"0"));
    // A missing quantity is 1, but one that does not parse is 0.
    rule.Quantity = ParseOptionalInt(file.getString(section, L"Quantity", L"1")).value_or(0);
    rule.CompareObjectForMarket =
        HotKeyPriceSource(file.getString(section, L"CompareObjectForMarket", L"0"));
    rule.CompareObjectForAutoOCO =
        HotKeyPriceSource(file.getString(section, L"CompareObjectForAutoOCO", L"0"));
}

// The section is not erased first, because its set of keys is fixed and each one is overwritten.
void WriteHotKey(ProfileFile& file, const wchar_t* section, const HotKeyRule& rule) {
    // ReadHotKey does not read this key back; after loading, the rule keeps the side it already
    // had.
    file.setString(section, L"Side", FormatInt(rule.Side));
    file.setString(section, L"PlaceMarketOrder", CapitalTrueFalseText(rule.PlaceMarketOrder));
    file.setString(section, L"PlaceOCOOrder", CapitalTrueFalseText(rule.PlaceOCOOrder));
    file.setString(section, L"TPlus1", CapitalTrueFalseText(rule.TPlus1));
    file.setString(section, L"Contract", rule.Contract);
    file.setString(section, L"Account", rule.Account);
    file.setString(section, L"MarketPriceDiff", FormatOptionalDouble(rule.MarketPriceDiff, true));
    file.setString(section, L"LimitPriceDiff", FormatOptionalDouble(rule.LimitPriceDiff, true));
    file.setString(section, L"StopPriceDiff", FormatOptionalDouble(rule.StopPriceDiff, true));
    file.setString(section, L"StopLimitPriceDiff",
                   FormatOptionalDouble(rule.StopLimitPriceDiff, true));
    file.setString(section, L"CompareLimitPriceForAutoOCO",
                   FormatOptionalDouble(rule.CompareLimitPriceForAutoOCO, true));
    file.setString(section, L"Quantity", FormatInt(rule.Quantity));
    file.setString(section, L"CompareObjectForMarket",
                   FormatInt(WrittenRange(rule.CompareObjectForMarket, 2)));
    file.setString(section, L"CompareObjectForAutoOCO",
                   FormatInt(WrittenRange(rule.CompareObjectForAutoOCO, 2)));
}

// Erases the first rule with the id and keeps the order of the rest. False means no rule has it.
// The pointers must not be null.
template <typename Entry>
bool RemoveById(std::vector<std::shared_ptr<Entry>>& rules, int id) {
    const auto it =
        std::find_if(rules.begin(), rules.end(), [id](const auto& rule) { return rule->id == id; });
    if (it == rules.end()) return false;
    rules.erase(it);
    return true;
}

}  // namespace

std::wstring RequestsText(const std::vector<OCORequest>& requests) {
    // "id,kind,lots,price,target,after,since" each, ";" between: numbers and order numbers only.
    std::wstring text;
    // Nothing is escaped, so a comma or semicolon in Target or After would break the record apart
    // on reading. Unknown is not written, since it is set anew after loading.
    for (const OCORequest& r : requests) {
        if (!text.empty()) text += L";";
        text += FormatInt(r.Id) + L"," + FormatInt(static_cast<int>(r.Kind)) + L"," +
                FormatInt(r.Lots) + L"," + FormatOptionalDouble(r.Price, true) + L"," + r.Target +
                L"," + r.After + L"," + std::to_wstring(r.Since);
    }
    return text;
}

// Splits at semicolons, then at commas, and skips a record it cannot use while keeping the rest.
// From "1,0,2,100,A,,0;2" the first part has seven fields, with an empty After, and is read; the
// second has one field and is dropped.
std::vector<OCORequest> RequestsOfText(const std::wstring& text) {
    std::vector<OCORequest> requests;
    std::size_t start = 0;
    // With <=, an empty text passes once, gives a single empty field and is skipped, so the result
    // is an empty list. A semicolon at the end is handled the same way.
    while (start <= text.size()) {
        std::size_t end = text.find(L';', start);
        if (end == std::wstring::npos) end = text.size();
        std::vector<std::wstring> fields;
        std::size_t at = start;
        while (true) {
            const std::size_t comma = text.find(L',', at);
            // A comma at or beyond end belongs to a later record; without this test the fields
            // would run across the semicolon.
            if (comma == std::wstring::npos || comma >= end) {
                fields.push_back(text.substr(at, end - at));
                break;
            }
            fields.push_back(text.substr(at, comma - at));
            at = comma + 1;
        }
        // Moved on before the checks below, because each continue relies on start already pointing
        // at the next record.
        start = end + 1;
        if (fields.size() != 7) continue;
        const OptionalInt id = ParseOptionalInt(fields[0]);
        const OptionalInt kind = ParseOptionalInt(fields[1]);
        const OptionalInt lots = ParseOptionalInt(fields[2]);
        const OptionalDouble price = ParseOptionalDouble(fields[3]);
        // The kind is checked before the cast. OCORequestKind::Order is the upper bound, so a kind
        // with a higher value would be dropped on reading.
        if (!id || !kind || *kind < 0 || *kind > static_cast<int>(OCORequestKind::Order) || !lots ||
            !price)
            continue;
        OCORequest r;
        r.Id = *id;
        r.Kind = static_cast<OCORequestKind>(*kind);
        r.Lots = *lots;
        r.Price = *price;
        r.Target = fields[4];
        r.After = fields[5];
        // Since is a long long, so it is parsed as a double, which holds whole numbers exactly up
        // to 2 to the power of 53. A bad or negative value becomes 0 and does not cost the record.
        const OptionalDouble since = ParseOptionalDouble(fields[6]);
        r.Since = since && *since > 0 ? static_cast<long long>(*since) : 0;
        requests.push_back(std::move(r));
    }
    return requests;
}

// With StopQuantity 2 and FilledQuantity 3 the result is 2; with StopQuantity 0, as read from a
// file without that key, it is 3.
int StopLegQuantity(const OCOContractEntry& rule) {
    return rule.StopQuantity > 0 ? rule.StopQuantity : rule.FilledQuantity;
}

// The same fallback as in StopLegQuantity: OrderFilled counts once it is above 0, otherwise the
// rule answers for its own FilledQuantity.
int OrderLotsAccounted(const OCOContractEntry& rule) {
    return rule.OrderFilled > 0 ? rule.OrderFilled : rule.FilledQuantity;
}

// Reference, account and contract must all match exactly. An empty reference matches no rule, not
// even one whose RefNo is empty.
bool IsRuleOrder(const OCOContractEntry& rule, const std::wstring& ref, const std::wstring& account,
                 const std::wstring& contract) {
    return !ref.empty() && rule.RefNo == ref && rule.Account == account &&
           rule.Contract == contract;
}

// While legs are being placed or cut they count as out even without order numbers. Placed or
// failed legs need at least one number, so a failed pair with none is not out. A rule that is not
// waiting gives false whatever its leg state.
bool LegsOut(const OCOContractEntry& rule) {
    if (rule.Status != kRuleWaiting) return false;
    if (rule.LegState == kLegsPlacing || rule.LegState == kLegsCutting) return true;
    return (rule.LegState == kLegsPlaced || rule.LegState == kLegsFailed) &&
           (!rule.LimitOrderNo.empty() || !rule.StopOrderNo.empty());
}

std::wstring OCORuleName(const OCOContractEntry& rule) {
    return L"OCO of order " + rule.RefNo + L" (" + rule.Contract + L", " + rule.Account + L")";
}

// Counts 1, 2, 3 and so on within a run. Ids are not among the saved keys, so they cannot be
// compared between runs. The counter is a plain int, so calls must not come from several threads
// at once.
int NextOCOContractEntryId() {
    static int last = 0;
    return ++last;
}

// A separate counter, so an automatic rule and an OCO rule can have the same id; an id has meaning
// only together with its list.
int NextOCOAutoContractEntryId() {
    static int last = 0;
    return ++last;
}

void OrderRuleStore::load(const std::wstring& folder) {
    const ProfileFile file(JoinPath(folder, kOrderRuleFileName));
    for (int n = 1; n <= kMaxOrderRules; ++n) {
        auto rule = std::make_shared<OCOContractEntry>();
        // A missing rule and an unreadable one look the same here, so either ends the reading of
        // this section; the other sections are still read.
        if (!ReadRule(file, kOCOSection, kOCOFields, n, *rule)) break;
        if (!ValidSide(rule->Side) || !ValidAHFT(rule->AHFT)) break;
        if (rule->Status != kRuleWaiting && rule->Status != kRuleEnded) break;
        ReadLegs(file, n, *rule);
        // An ended rule whose pair went out stays: it shows how it ended, and its order's lots
        // stay accounted for (a later fill gets a pair for itself alone, a second wizard is
        // refused). One that never placed a pair is left out; the rules after it are still read.
        if (rule->Status == kRuleEnded && rule->LegState == kLegsNone) continue;
        m_oco.push_back(std::move(rule));
    }
    for (int n = 1; n <= kMaxOrderRules; ++n) {
        auto rule = std::make_shared<OCOContractEntry>();
        if (!ReadRule(file, kWithdrawingSection, kOCOFields, n, *rule)) break;
        if (!ValidSide(rule->Side) || !ValidAHFT(rule->AHFT)) break;
        // The saved status is overridden: a rule in this list is over, and what remains is to
        // withdraw its legs. With this status LegsOut returns false for it.
        rule->Status = kRuleEnded;
        rule->LegState = kLegsPlaced;
        rule->LimitOrderNo = file.getString(kWithdrawingSection, NumberedKey(kLimitOrderNoKey, n));
        rule->StopOrderNo = file.getString(kWithdrawingSection, NumberedKey(kStopOrderNoKey, n));
        // No marker is needed here, because an absent journal and an empty one are treated alike.
        rule->Requests = RequestsOfText(
            file.getString(kWithdrawingSection, NumberedKey(kRequestsKey, n), {}, kJournalBuffer));
        // Its legs' requests are settled from the books; a withdrawal it names stays one to
        // send.
        for (OCORequest& request : rule->Requests)
            request.Unknown = request.Kind == OCORequestKind::Limit ||
                              request.Kind == OCORequestKind::Stop;
        // Without an order number or a request there is nothing to look for or withdraw, so the
        // rule is dropped.
        if (!rule->LimitOrderNo.empty() || !rule->StopOrderNo.empty() || !rule->Requests.empty())
            m_withdrawing.push_back(std::move(rule));
    }
    for (int n = 1; n <= kMaxOrderRules; ++n) {
        auto rule = std::make_shared<OCOAutoContractEntry>();
        if (!ReadRule(file, kAutoOCOSection, kAutoOCOFields, n, *rule)) break;
        // Stricter than for OCO rules: the quantity must be at least 1, and a rule that breaks
        // this ends the section like a missing one.
        if (!ValidSide(rule->Side) || rule->Quantity < 1 || !ValidAHFT(rule->AHFT)) break;
        m_autoOco.push_back(std::move(rule));
    }
    // Read last and independently, so the hot keys are filled in however early the lists above
    // stopped.
    ReadHotKey(file, kHotKeyBidSection, m_bid);
    ReadHotKey(file, kHotKeyAskSection, m_ask);
}

// Works on the same file that load reads and replaces the numbered sections and hot-key keys in
// it. The result is that of the final file.save().
bool OrderRuleStore::save(const std::wstring& folder) const {
    ProfileFile file(JoinPath(folder, kOrderRuleFileName));
    WriteRules(file, kOCOSection, kOCOFields, m_oco, &WriteLegs);
    WriteRules(file, kWithdrawingSection, kOCOFields, m_withdrawing, &WriteWithdrawingLegs);
    WriteRules(file, kAutoOCOSection, kAutoOCOFields, m_autoOco);
    WriteHotKey(file, kHotKeyBidSection, m_bid);
    WriteHotKey(file, kHotKeyAskSection, m_ask);
    return file.save();
}

bool OrderRuleStore::addOCOContractEntry(std::shared_ptr<OCOContractEntry> entry) {
    // On refusal the message has been shown and the entry is not kept, so the caller must not
    // treat the rule as active.
    if (ocoListFull()) {
        ShowListFullMessage(BoundedList::OCORules);
        return false;
    }
    m_oco.push_back(std::move(entry));
    return true;
}

bool OrderRuleStore::ocoListFull() const {
    // The limit is also the highest number load tries, so a rule beyond it would be written but
    // not read back.
    return m_oco.size() >= static_cast<std::size_t>(kMaxOrderRules);
}

bool OrderRuleStore::addOCOAutoContractEntry(std::shared_ptr<OCOAutoContractEntry> entry) {
    // Automatic rules are counted on their own and do not use up room for OCO rules.
    if (m_autoOco.size() >= static_cast<std::size_t>(kMaxOrderRules)) {
        ShowListFullMessage(BoundedList::AutoOCORules);
        return false;
    }
    m_autoOco.push_back(std::move(entry));
    return true;
}

// Affects the list in memory; the file still holds the rule until save is called.
bool OrderRuleStore::removeOCOContractEntry(int id) {
    return RemoveById(m_oco, id);
}
bool OrderRuleStore::removeOCOAutoContractEntry(int id) {
    return RemoveById(m_autoOco, id);
}

}  // namespace dorvane::vexa::frontend
