// The one-time conversion of the older per-user files (the program folder followed by the
// login id) into the current model. The older files are only read.
#include <functional>

#include "gui/common/Folders.h"
#include "gui/common/RecordTokenizer.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/ProfileFile.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {
namespace {

using Fields = std::vector<std::wstring>;

// Most of the older files keep their data under the key "Value", hence the default. A missing
// entry reads as an empty string, which the callers treat as no data.
std::wstring LegacyValue(const std::wstring& folder, const wchar_t* fileName,
                         const wchar_t* section, const wchar_t* key = L"Value") {
    return ProfileFile(JoinPath(folder, fileName)).getString(section, key, {}, kLegacyValueBuffer);
}

// One "~:~" record from the start of `value`; empty when incomplete.
Fields OneTildeRecord(const std::wstring& value, int count) {
    Fields fields;
    SplitTildeRecord(0, count, value.c_str(), static_cast<int>(value.size()), fields);
    return fields;
}

// Every complete "~:~" record of `value` in turn; an incomplete one ends the reading.
void ForEachTildeRecord(const std::wstring& value, int count,
                        const std::function<void(const Fields&)>& take) {
    const int length = static_cast<int>(value.size());
    int offset = 0;
    while (offset < length) {
        Fields fields;
        // Parsing restarts at the current offset, and `used` tells how far the record reached.
        // Records read before an incomplete one have already been handed to `take` and are kept.
        const int used =
            SplitTildeRecord(0, count, value.c_str() + offset, length - offset, fields);
        if (fields.empty()) break;
        offset += used;
        take(fields);
    }
}

// Every complete comma record of `value` in turn.
void ForEachCommaRecord(const std::wstring& value, int count,
                        const std::function<void(const Fields&)>& take) {
    const int length = static_cast<int>(value.size());
    int offset = 0;
    while (offset < length) {
        Fields fields;
        const int used = SplitCommaRecord(count, value.c_str() + offset, length - offset, fields);
        // The check on `used` guarantees progress: a record that consumed nothing would otherwise
        // repeat for ever.
        if (fields.empty() || used <= 0) break;
        offset += used;
        take(fields);
    }
}

// The match is exact, including case and surrounding blanks, so "t" or " T" does not count as "T".
bool Is(const std::wstring& field, const wchar_t* literal) {
    return field == literal;
}

// Text that is not a number becomes 0 instead of rejecting the whole window record.
int Coordinate(const std::wstring& text) {
    return ParseIntOr(text.c_str(), 0).value_or(0);
}

// Needs at least two fields; callers check the count or get complete records. Only the corner is
// known, so the other two members stay 0.
WindowRect TopLeft(const Fields& f) {
    return WindowRect{Coordinate(f[0]), Coordinate(f[1]), 0, 0};
}

// Strips spaces and tabs only; text made up of nothing else comes back empty.
std::wstring TrimmedLegacy(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// "0" Bid, "1" Ask, anything else Last.
int LegacyPriceSource(const std::wstring& field) {
    // The results are the kinds that PlaceHotKeyOrder tests for: 1 bid, 2 ask, 0 last. The older
    // numbers are one lower for bid and ask, so they must not be copied directly.
    return Is(field, L"0") ? 1 : Is(field, L"1") ? 2 : 0;
}

// [Setting] record fields 0-14 in order.
constexpr bool FormValues::*kLegacyFormFlags[] = {
    &FormValues::EnableMarkupPoint,
    &FormValues::PopupForDoneOrder,
    &FormValues::SoundMode,
    &FormValues::PromptPrice,
    &FormValues::PromptStockFuturesPrice,
    &FormValues::PromptDuplicateOrder,
    &FormValues::PromptPlaceOrder,
    &FormValues::EnableTendencyBar,
    &FormValues::MouseWheel,
    &FormValues::RecordTransactionTicks,
    &FormValues::MouseClickDisplayOutstandingOrderPrice,
    &FormValues::MouseClickDisplayDoneOrderPrice,
    &FormValues::DisplayAdjustedPL,
    &FormValues::UpdateRealtimePosition,
    &FormValues::WithdrawConfirmWhenQuickTrade,
};

// The watch-list marker text: "#<digit>" picks a list, "#|" switches to the foreign lists,
// "@" starts an item, "*" ends one.
void ReadMarkerText(const std::wstring& text, ContractListSet& local, ContractListSet& foreign,
                    int& leftOut) {
    // For example, "#1@AB*@CD*#|#2@EF*" puts AB and CD into local list 1 and EF into foreign list
    // 2. A malformed marker ends the reading, but items added before it stay.
    if (text.empty() || text[0] != L'#') return;
    ContractListSet* set = &local;
    int list = 0;
    std::size_t itemStart = std::wstring::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'#') {
            if (i + 1 >= text.size()) return;
            const wchar_t next = text[++i];
            if (next >= L'0' && next <= L'6') {
                list = next - L'0';
            } else if (next == L'|') {
                // Nothing switches back to the local lists, so later digits pick foreign ones.
                // List 0 stands for no list: items are dropped until a digit from 1 up selects
                // one.
                set = &foreign;
                list = 0;
            } else {
                return;
            }
        } else if (c == L'@') {
            itemStart = i + 1;
        } else if (c == L'*') {
            if (itemStart == std::wstring::npos) return;
            const std::wstring code = text.substr(itemStart, i - itemStart);
            // Items without a code or outside the valid lists are passed over without being
            // counted; only a full list raises leftOut.
            if (!code.empty() && list >= 1 && list <= ContractListSet::kLists) {
                if (set->isFull(list))
                    ++leftOut;
                else
                    set->add(list, code);
            }
            // The next item may follow directly without its own "@", so "@AB*CD*" yields both AB
            // and CD.
            itemStart = i + 1;
        }
    }
}

}  // namespace

// Converts each older file in turn, and a missing or unusable one does not stop the rest. The
// result counts entries that were readable but could not be taken in, for instance because a list
// was full; malformed entries are dropped without being counted.
int UserSettings::importLegacyFiles(const std::wstring& legacyFolder) {
    int leftOut = 0;

    // Setting.ini [Setting]: one record of 20 fields.
    const Fields form = OneTildeRecord(LegacyValue(legacyFolder, L"Setting.ini", L"Setting"), 20);
    // With a missing or short record no single field can be relied on, so the first-run defaults
    // are used instead.
    if (form.size() != 20) {
        applyFirstRunDefaults();
    } else {
        // The table's order is the field order, so inserting or moving a flag there would shift
        // the meaning of every later field.
        for (std::size_t i = 0; i < std::size(kLegacyFormFlags); ++i)
            m_form.*kLegacyFormFlags[i] = Is(form[i], L"1");
        m_form.DefQuantity = ParseOptionalInt(form[15]).value_or(1);
        m_form.MarkupPoint = ParseOptionalInt(form[17]).value_or(0);
        const OptionalInt warning = ParseOptionalInt(form[18]);
        // A warning price that is unreadable, zero or negative becomes 20; the neighbouring
        // numbers fall back only when they cannot be read.
        m_form.WarningPrice = warning && *warning > 0 ? *warning : 20;
        m_form.WaningPercent = ParseOptionalInt(form[19]).value_or(0);
    }

    // Setting.ini [OCOSetting]: blocks ended by ";", six comma fields each.
    {
        const std::wstring value = LegacyValue(legacyFolder, L"Setting.ini", L"OCOSetting");
        // The imported entries replace those already held.
        m_ocoSettings.clear();
        std::size_t start = 0;
        // Only blocks closed by ";" are seen, so text after the last one is ignored.
        for (std::size_t end = value.find(L';'); end != std::wstring::npos;
             end = value.find(L';', start)) {
            const std::wstring block = value.substr(start, end - start);
            // Moved on before the checks below, so that a `continue` goes to the next block
            // instead of reading the same one again.
            start = end + 1;
            Fields f;
            SplitCommaRecord(6, block.c_str(), static_cast<int>(block.size()), f);
            // A block without all six fields ends this section, while one with an empty contract
            // is merely skipped. That test comes before the limit, so empty blocks never count as
            // left out.
            if (f.size() != 6) break;
            if (f[0].empty()) continue;
            if (m_ocoSettings.size() >= static_cast<std::size_t>(kMaxOCOSettingEntries)) {
                ++leftOut;
                continue;
            }
            auto entry = std::make_shared<OCOSettingEntry>();
            entry->contract = f[0];
            // The two numbers stay optional: an unreadable one is stored as absent, not as 0.
            // Fields A, 5, 2, T, F give contract A, trigger 5, step 2, automatic OCO on and markup
            // off; the sixth field is not used.
            entry->triggerMarkup = ParseOptionalInt(f[1]);
            entry->markupBy = ParseOptionalInt(f[2]);
            entry->autoOCO = Is(f[3], L"T");
            entry->enableMarkup = Is(f[4], L"T");
            m_ocoSettings.push_back(std::move(entry));
        }
    }

    ReadMarkerText(LegacyValue(legacyFolder, L"UserDefined.ini", L"UserDefined"), m_localLists,
                   m_foreignLists, leftOut);

    ForEachTildeRecord(LegacyValue(legacyFolder, L"Account.ini", L"Account"), 3,
                       [&](const Fields& f) {
                           if (!m_accounts.add(f[0], f[1], f[2])) ++leftOut;
                       });

    // Form.ini: window positions.
    {
        auto value = [&](const wchar_t* section) {
            return LegacyValue(legacyFolder, L"Form.ini", section);
        };
        // Two-field positions count only when the value holds a comma.
        auto position = [&](const wchar_t* section, Fields& fields) {
            const std::wstring text = value(section);
            if (text.find(L',') != std::wstring::npos)
                SplitCommaRecord(2, text.c_str(), static_cast<int>(text.size()), fields);
            // Without a comma the fields stay empty, so this single test covers both missing and
            // incomplete positions.
            return fields.size() == 2;
        };
        if (Fields f; position(L"SubMainValue", f)) m_layout.setMainRect(TopLeft(f));
        for (const auto& [section, record] :
             {std::pair{L"MarginTableValue", &m_layout.m_marginTable},
              std::pair{L"MarginCalculatorValue", &m_layout.m_marginCalculator}}) {
            Fields g;
            // An absent position leaves the existing record untouched, since the new one is built
            // and marked valid only after this test.
            if (!position(section, g)) continue;
            SavedWindowRecord r;
            r.rect = TopLeft(g);
            r.valid = true;
            *record = r;
        }
        int slot = 0;
        // Records are numbered from 0 in the order they appear in the file, and the third field
        // goes along as text.
        ForEachCommaRecord(value(L"PriceDepthValue"), 3, [&](const Fields& g) {
            m_layout.setPriceDepthPosition(slot++, TopLeft(g), g[2]);
        });
        {
            const std::wstring text = value(L"QuickTradeValue");
            Fields g;
            SplitCommaRecord(3, text.c_str(), static_cast<int>(text.size()), g);
            if (g.size() == 3) {
                SavedWindowRecord r;
                r.rect = TopLeft(g);
                r.contract = g[2];
                r.valid = true;
                m_layout.setQuickTradeRecord(r);
            }
        }
        for (const auto& [section, setter] :
             {std::pair{L"FastTradeValue", &WindowLayout::setFastTradeRecord},
              std::pair{L"AccumTradeValue", &WindowLayout::setAccumTradeRecord}}) {
            // Counting restarts for each section, so fast-trade and accumulating-trade windows
            // each begin at slot 0.
            int n = 0;
            // The init-capture gives the lambda its own copy of the member pointer; before C++20 a
            // structured binding could not be captured directly.
            ForEachCommaRecord(value(section), 3, [&, setter = setter](const Fields& g) {
                SavedWindowRecord r;
                r.rect = TopLeft(g);
                r.contract = g[2];
                r.valid = true;
                (m_layout.*setter)(n++, r);
            });
        }
    }

    // NewOrder.ini: the order tickets, one record of 12 fields per [strData_n].
    {
        // Slots are counted apart from section numbers so that tickets close up: if only strData_1
        // and strData_3 are usable, they land in slots 0 and 1.
        int k = 0;
        for (int n = 1; n <= WindowLayout::kPlaceOrderSlots; ++n) {
            const std::wstring section = L"strData_" + std::to_wstring(n);
            const std::wstring value = LegacyValue(legacyFolder, L"NewOrder.ini", section.c_str());
            if (value.empty()) continue;
            const Fields f = OneTildeRecord(value, 12);
            if (f.size() != 12) continue;
            // The arguments do not follow the field order: field 10 goes in beside field 5, field
            // 6 comes last, and field 2 is not used. Check both orders before changing either.
            m_layout.setPlaceOrderFields(k++, TopLeft(f), f[3], f[4], ParseOptionalDouble(f[5]),
                                         ParseOptionalDouble(f[10]), ParseOptionalInt(f[7]),
                                         OptionalInt(2), Is(f[8], L"1"), Is(f[9], L"1"), false,
                                         Is(f[11], L"1"), f[6]);
        }
    }

    for (int n = 1; n <= 7; ++n) {
        // The spelling "Reson" is part of the key in the older file and has to stay for the
        // reasons to be found.
        const std::wstring key = L"Reson" + std::to_wstring(n);
        const std::wstring reason =
            LegacyValue(legacyFolder, L"ApprovalReason.ini", L"Reson", key.c_str());
        if (!reason.empty()) m_approvalReasons.push_back(reason);
    }

    ForEachTildeRecord(LegacyValue(legacyFolder, L"AlertOrder.ini", L"AlertOrder"), 7,
                       [&](const Fields& f) {
                           // Invalid texts are dropped silently, and only a valid alert that
                           // cannot be added counts as left out. Both calls need the same fields
                           // in the same order.
                           if (!alertTextsValid(f[0], f[3], f[2], f[4], f[6])) return;
                           if (!addPriceAlertFromText(f[0], f[3], f[2], f[4], f[6])) ++leftOut;
                       });

    ForEachTildeRecord(
        LegacyValue(legacyFolder, L"StoredOrder.ini", L"Stored"), 5, [&](const Fields& f) {
            // At least one of the two quantities must be present, along with the first three
            // fields.
            if (f[0].empty() || f[1].empty() || f[2].empty() || (f[3].empty() && f[4].empty()))
                return;
            const OptionalDouble price = ParseOptionalDouble(f[2]);
            const OptionalInt buy = ParseOptionalInt(f[3]);
            const OptionalInt sell = ParseOptionalInt(f[4]);
            // A quantity that is present must be above 0, even the one that would not be used.
            if (!price || (!buy && !sell) || (buy && *buy <= 0) || (sell && *sell <= 0)) return;
            if (m_storedOrders.size() >= static_cast<std::size_t>(kMaxStoredOrders)) {
                ++leftOut;
                return;
            }
            // The first two fields are swapped on the way into the entry. The side follows from
            // which quantity is given: a buy quantity of 3 yields quantity 3 with side 1, and the
            // sell quantity is used, with side 0, only when there is no buy quantity.
            m_storedOrders.push_back(
                buy ? std::make_shared<StoredOrderEntry>(f[1], f[0], *price, *buy, 1)
                    : std::make_shared<StoredOrderEntry>(f[1], f[0], *price, *sell, 0));
        });
    return leftOut;
}

// Converts the three kinds of rule kept in OCOOrder.ini: rules waiting on orders, automatic rules
// and the two hot-key rules. The result counts complete rules of the first two kinds that exceeded
// kMaxOrderRules; rejected records are not included.
int OrderRuleStore::importLegacyFile(const std::wstring& legacyFolder) {
    int leftOut = 0;
    auto value = [&](const wchar_t* section) {
        return LegacyValue(legacyFolder, L"OCOOrder.ini", section);
    };

    ForEachTildeRecord(value(L"OCOOrder"), 16, [&](const Fields& f) {
        const OptionalDouble price = ParseOptionalDouble(f[3]);
        const OptionalInt quantity = ParseOptionalInt(f[4]);
        const OptionalInt filled = ParseOptionalInt(f[5]);
        const OptionalDouble stop = ParseOptionalDouble(f[7]);
        const OptionalDouble stopLimit = ParseOptionalDouble(f[8]);
        const OptionalDouble stopLoss = ParseOptionalDouble(f[9]);
        const OptionalDouble stopLossLimit = ParseOptionalDouble(f[10]);
        const OptionalInt side = ParseOptionalInt(f[13]);
        const OptionalInt ahft = ParseOptionalInt(f[15]);
        // Every number is parsed first and the rule is built only if all are usable, so no
        // half-filled rule can enter the list. Records with a status other than "Active" are not
        // carried over, and AHFT must be 0 or 512.
        if (f[0].empty() || f[1].empty() || !price || !quantity || !filled || !stop || !stopLimit ||
            !stopLoss || !stopLossLimit || !Is(f[11], L"Active") || !side ||
            (*side != 0 && *side != 1) || f[14].empty() || !ahft || (*ahft != 0 && *ahft != 512))
            return;
        if (m_oco.size() >= static_cast<std::size_t>(kMaxOrderRules)) {
            ++leftOut;
            return;
        }
        auto rule = std::make_shared<OCOContractEntry>();
        rule->RefNo = f[0];
        rule->Contract = f[1];
        rule->Price = *price;
        rule->Quantity = *quantity;
        rule->FilledQuantity = *filled;
        rule->StopPriceDiff = *stop;
        rule->StopLimitPriceDiff = *stopLimit;
        rule->StopLossPriceDiff = *stopLoss;
        rule->StopLossLimitPriceDiff = *stopLossLimit;
        rule->Status = kRuleWaiting;
        rule->Side = *side;
        rule->Account = f[14];
        rule->AHFT = *ahft;
        m_oco.push_back(std::move(rule));
    });

    ForEachTildeRecord(value(L"AutoOCOOrder"), 16, [&](const Fields& f) {
        const OptionalDouble compareLimit = ParseOptionalDouble(f[2]);
        // The offset sits behind a prefix of six or seven characters. Parsing is tried from
        // position 6 and, if that fails, from position 7: six characters followed by 15 give 15 at
        // the first attempt. A text too short for either leaves the offset absent and the record
        // is dropped.
        OptionalDouble marketDiff;
        if (f[4].size() > 6) marketDiff = ParseOptionalDouble(f[4].substr(6));
        if (!marketDiff && f[4].size() > 7) marketDiff = ParseOptionalDouble(f[4].substr(7));
        const OptionalInt quantity = ParseOptionalInt(f[5]);
        const OptionalDouble limitDiff = ParseOptionalDouble(f[7]);
        const OptionalDouble stopDiff = ParseOptionalDouble(f[8]);
        const OptionalDouble stopLimitDiff = ParseOptionalDouble(f[9]);
        if (!compareLimit || !marketDiff || !quantity || !limitDiff || !stopDiff || !stopLimitDiff)
            return;
        // A rule that OrderRule.ini could not hold (no contract or account, no quantity) would
        // end the reading of every later rule at the next start; it is not converted.
        if (f[0].empty() || f[12].empty() || *quantity < 1) return;
        if (m_autoOco.size() >= static_cast<std::size_t>(kMaxOrderRules)) {
            ++leftOut;
            return;
        }
        auto rule = std::make_shared<OCOAutoContractEntry>();
        rule->Contract = f[0];
        rule->CompareLimitPrice = *compareLimit;
        // The offsets keep the signs they have in the file; no side-dependent sign is applied
        // here.
        rule->MarketPriceDiff = *marketDiff;
        rule->Quantity = *quantity;
        rule->LimitPriceDiff = *limitDiff;
        rule->StopPriceDiff = *stopDiff;
        rule->StopLimitPriceDiff = *stopLimitDiff;
        // Only a field that reads as 1 means buy; any other content, unreadable text included,
        // becomes a sell rule.
        const bool buy = ParseOptionalInt(f[10]) == OptionalInt(1);
        rule->Side = buy ? 1 : 0;
        rule->CompareOperationForOCO = buy ? 1 : 0;
        // This field names its price source in words, unlike field 14, but both end up as the same
        // kinds: 1, 2, or 0 for anything else.
        rule->CompareObjectForOCO = Is(f[11], L"BUY") ? 1 : Is(f[11], L"SELL") ? 2 : 0;
        rule->Account = f[12];
        rule->AHFT = Is(f[13], L"TRUE") ? 512 : 0;
        rule->CompareObjectForMarket = LegacyPriceSource(f[14]);
        m_autoOco.push_back(std::move(rule));
    });

    // Keys F1 and F2 belong to the buy rule in m_bid, F5 and F6 to the sell rule in m_ask.
    for (const auto& [section, rule] : {std::pair{L"F1F2", &m_bid}, std::pair{L"F5F6", &m_ask}}) {
        const Fields f = OneTildeRecord(value(section), 18);
        // An incomplete record leaves that side's rule as it was and the other side is still read.
        if (f.size() != 18) continue;
        // Offsets may be padded with blanks, so they are trimmed before parsing; an unreadable one
        // counts as 0 and does not reject the rule.
        auto number = [](const std::wstring& text) {
            return ParseOptionalDouble(TrimmedLegacy(text)).value_or(0);
        };
        rule->PlaceMarketOrder = Is(f[0], L"T");
        rule->PlaceOCOOrder = Is(f[1], L"T");
        rule->Contract = TrimmedLegacy(f[3]);
        // An unreadable quantity becomes 1, whereas the records above are dropped in that case.
        rule->Quantity = ParseOptionalInt(TrimmedLegacy(f[4])).value_or(1);
        rule->Account = TrimmedLegacy(f[5]);
        rule->TPlus1 = Is(f[6], L"T");
        rule->CompareObjectForMarket = LegacyPriceSource(f[7]);
        rule->MarketPriceDiff = number(f[8]);
        rule->LimitPriceDiff = number(f[9]);
        rule->StopPriceDiff = number(f[10]);
        rule->StopLimitPriceDiff = number(f[11]);
        rule->CompareObjectForAutoOCO = LegacyPriceSource(f[16]);
        rule->CompareLimitPriceForAutoOCO = number(f[17]);
    }
    return leftOut;
}

}  // namespace dorvane::vexa::frontend
