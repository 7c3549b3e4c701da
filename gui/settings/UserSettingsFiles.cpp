// Setting.ini, AlertOrder.ini and StoredOrder.ini.
#include <climits>

#include "gui/common/Folders.h"
#include "gui/common/RecordTokenizer.h"
#include "gui/common/ValueFormat.h"
#include "gui/settings/ProfileFile.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {
namespace {

// Loads and saves a user's settings as keyed text: form options, watch lists, accounts, window
// places and OCO entries in one file, price alerts and stored orders in a file each. load() passes
// one ProfileFile through the readers and save() passes one through the matching writers, so a key
// or field order changed on one side must change on the other. The readers skip malformed records
// instead of failing. The list writers number their entries afresh from 1. The readers append to
// the member lists without clearing them, so load() expects a freshly made object.
constexpr const wchar_t* kFormSection = L"Form";
constexpr const wchar_t* kAccountsSection = L"Accounts";
constexpr const wchar_t* kWindowsSectionWritten = L"Windows";
// Reading uses this spelling, while erasing and writing use the one above. They differ only in the
// case of the first letter, so a round trip relies on section lookup ignoring case.
constexpr const wchar_t* kWindowsSectionRead = L"windows";
constexpr const wchar_t* kOCOSettingSection = L"OCO_Setting";
constexpr const wchar_t* kLocalWatchListPrefix = L"Local_WatchList";
constexpr const wchar_t* kForeignWatchListPrefix = L"Foreign_WatchList";
constexpr const wchar_t* kAlertSection = L"AlertOrder";
constexpr const wchar_t* kStoredSection = L"Stored";
constexpr int kAccountNumbers = 20;
constexpr int kWatchListSectionsRead = 6;  // the sixth is read and dropped
constexpr int kDefaultActiveTimeout = 120;

// The [Form] keys in the order they are written, with how each is read.
enum class FormKind { SwitchOnWhenEmpty, SwitchOffWhenEmpty, Number };
// One row of the [Form] table, driving both readForm and writeForm. A switch row sets `flag` and
// leaves `number` null, a number row does the opposite, so `kind` must be tested before either
// member pointer is applied.
struct FormKey {
    const wchar_t* key;
    FormKind kind;
    bool FormValues::*flag;
    int FormValues::*number;
    int fallback;  // numbers: when absent, not a number or outside [min, max]
    int min, max;
    bool skipDefault;  // numbers: not written while equal to `fallback`
};
// Builds a switch row. `onWhenEmpty` picks the value an empty text gives: PromptPrice comes out
// on, SoundMode off. The number columns are filled with zeros that no switch branch reads.
constexpr FormKey Switch(const wchar_t* key, bool FormValues::*flag, bool onWhenEmpty) {
    return {key,  onWhenEmpty ? FormKind::SwitchOnWhenEmpty : FormKind::SwitchOffWhenEmpty,
            flag, nullptr,
            0,    0,
            0,    false};
}
// Builds a number row. A value outside [min, max] is replaced by `fallback`, not moved to the
// nearest limit: with MarkupPoint's range of 0 to 100 and fallback 0, a stored 150 becomes 0, not
// 100.
constexpr FormKey Number(const wchar_t* key, int FormValues::*number, int fallback, int min,
                         int max, bool skipDefault = false) {
    return {key, FormKind::Number, nullptr, number, fallback, min, max, skipDefault};
}
// A new form option needs one row here and a FormValues member; both directions then handle it.
// The key texts are what existing files hold, so renaming one makes its stored value read as
// missing.
constexpr FormKey kFormKeys[] = {
    Number(L"DefQuantity", &FormValues::DefQuantity, 1, 0, INT_MAX),
    Switch(L"PromptPrice", &FormValues::PromptPrice, true),
    Switch(L"PromptStockFuturesPrice", &FormValues::PromptStockFuturesPrice, true),
    Switch(L"PopupForDoneOrder", &FormValues::PopupForDoneOrder, false),
    Switch(L"EnableTendencyBar", &FormValues::EnableTendencyBar, false),
    Switch(L"MouseWheel", &FormValues::MouseWheel, true),
    Switch(L"MouseClickDisplayOutstandingOrderPrice",
           &FormValues::MouseClickDisplayOutstandingOrderPrice, false),
    Switch(L"MouseClickDisplayDoneOrderPrice", &FormValues::MouseClickDisplayDoneOrderPrice, false),
    Switch(L"DisplayAdjustedPL", &FormValues::DisplayAdjustedPL, false),
    Switch(L"WithdrawConfirmWhenQuickTrade", &FormValues::WithdrawConfirmWhenQuickTrade, false),
    Switch(L"RecordTransactionTicks", &FormValues::RecordTransactionTicks, false),
    Switch(L"PromptDuplicateOrder", &FormValues::PromptDuplicateOrder, true),
    Switch(L"PromptPlaceOrder", &FormValues::PromptPlaceOrder, true),
    Switch(L"UpdateRealtimePosition", &FormValues::UpdateRealtimePosition, true),
    Switch(L"SoundMode", &FormValues::SoundMode, false),
    Number(L"WarningPrice", &FormValues::WarningPrice, 20, INT_MIN, INT_MAX),
    Number(L"WaningPercent", &FormValues::WaningPercent, 0, INT_MIN, INT_MAX),
    Number(L"MarkupPoint", &FormValues::MarkupPoint, 0, 0, 100),
    Switch(L"EnableMarkupPoint", &FormValues::EnableMarkupPoint, true),
    Number(L"ActiveTimeoutDuration", &FormValues::ActiveTimeoutDuration, kDefaultActiveTimeout, 1,
           kDefaultActiveTimeout, true),
};

// Pads to at least two characters: 7 gives "07", 12 gives "12" and 100 stays "100". Readers and
// writers both build keys with it, so the padding has to stay the same on both sides.
std::wstring TwoDigits(int n) {
    std::wstring text = std::to_wstring(n);
    return text.size() < 2 ? L"0" + text : text;
}

std::wstring Numbered(const wchar_t* prefix, int n) {
    return prefix + std::to_wstring(n);
}

// Callers compare the size of the result with the `count` they asked for and treat any other size
// as a malformed record.
std::vector<std::wstring> SplitComma(const std::wstring& value, int count) {
    std::vector<std::wstring> fields;
    SplitCommaRecord(count, value.c_str(), static_cast<int>(value.size()), fields);
    return fields;
}

// A text that gives no number counts as 0, so one bad coordinate moves a window to that edge
// instead of discarding its whole record.
int Coordinate(const std::wstring& text) {
    return ParseIntOr(text.c_str(), 0).value_or(0);
}

// Only the left and top edges are stored. The readers fill right and bottom with 0, so a loaded
// rect carries a corner and no size.
std::wstring Position(const SavedWindowRecord& record) {
    return FormatInt(record.rect.left) + L"," + FormatInt(record.rect.top);
}

std::wstring PositionAndContract(const SavedWindowRecord& record) {
    return Position(record) + L"," + record.contract;
}

// Valid slots are written one after the other from NN = 01.
template <std::size_t N>
void WriteSlots(ProfileFile& file, const wchar_t* prefix,
                const std::array<SavedWindowRecord, N>& slots) {
    // Counts the records written, not the slots passed, so gaps close up: with only the first and
    // third slots valid, the keys end in 01 and 02. A window's slot index can therefore change
    // between a save and the next load.
    int number = 0;
    for (const SavedWindowRecord& record : slots)
        if (record.valid)
            file.setString(kWindowsSectionWritten, prefix + TwoDigits(++number),
                           PositionAndContract(record));
}

// Three-field records of a slot array; `needContract` skips records without a contract.
template <typename Store>
void ReadSlots(const ProfileFile& file, const wchar_t* prefix, int slots, bool needContract,
               Store store) {
    // `next` advances only for accepted records while `n` walks the key numbers. With 01 and 03
    // usable and 02 empty, the records go to indexes 0 and 1. As `next` stays below `n`, the index
    // passed to `store` is always less than `slots`.
    int next = 0;
    for (int n = 1; n <= slots; ++n) {
        const std::wstring value = file.getString(kWindowsSectionRead, prefix + TwoDigits(n));
        if (value.empty()) continue;
        const std::vector<std::wstring> fields = SplitComma(value, 3);
        // A wrong field count or a missing required contract skips just this record; higher
        // numbers are still tried.
        if (fields.size() != 3 || (needContract && fields[2].empty())) continue;
        store(next++, WindowRect{Coordinate(fields[0]), Coordinate(fields[1]), 0, 0}, fields[2]);
    }
}

// Numbers in these keys are not padded, unlike those from TwoDigits: the first alert's price is
// under "Alert_1_Price".
std::wstring AlertKey(int n, const wchar_t* field) {
    return L"Alert_" + std::to_wstring(n) + L"_" + field;
}
std::wstring StoredKey(int n, const wchar_t* field) {
    return L"Stored_" + std::to_wstring(n) + L"_" + field;
}

}  // namespace

// The readers after the form run even when the settings file is absent, and then work on empty
// texts. The alert and stored order files are read in either case, as their presence does not
// depend on the settings file.
void UserSettings::load(const std::wstring& folder, std::optional<int> maxOrderQuantity) {
    const std::wstring settingFile = JoinPath(folder, kSettingFileName);
    const ProfileFile file(settingFile);
    // No Setting.ini (the run that made the folder ended before its exit save) is not a file whose
    // keys are all missing: those would switch the first run's notices and confirmations off.
    const bool settingFileFound = PathExists(settingFile);
    if (settingFileFound)
        readForm(file, maxOrderQuantity);
    else
        applyFirstRunDefaults();
    readWatchLists(file, kLocalWatchListPrefix, m_localLists);
    readWatchLists(file, kForeignWatchListPrefix, m_foreignLists);
    readAccounts(file);
    readWindows(file);
    // A missing Main key reads as (0,0), the screen's corner; without the file no place was
    // ever saved, and the main window opens where a first run opens it.
    if (!settingFileFound) m_layout.m_main = SavedWindowRecord{};
    readOCOSettings(file);
    seedApprovalReasons();
    readPriceAlerts(JoinPath(folder, kAlertOrderFileName), kAlertSection);
    readStoredOrders(JoinPath(folder, kStoredOrderFileName), kStoredSection);
}

// The six writer calls fill one ProfileFile, which a single file.save() then stores. The alerts
// and the stored orders go through ProfileFile objects of their own.
bool UserSettings::save(const std::wstring& folder) const {
    ProfileFile file(JoinPath(folder, kSettingFileName));
    writeForm(file);
    writeAccounts(file);
    writeWatchLists(file, kLocalWatchListPrefix, m_localLists);
    writeWatchLists(file, kForeignWatchListPrefix, m_foreignLists);
    writeWindows(file);
    writeOCOSettings(file);
    // Each result is kept in its own variable before they are combined. Chaining the calls with &&
    // would skip the remaining files as soon as one failed to save.
    const bool settings = file.save();
    const bool alerts = savePriceAlerts(folder);
    const bool stored = saveStoredOrders(folder);
    return settings && alerts && stored;
}

// Walks the table and sets one FormValues member per row, so each option in the table gets a value
// whatever the file holds.
void UserSettings::readForm(const ProfileFile& file, std::optional<int> maxOrderQuantity) {
    for (const FormKey& row : kFormKeys) {
        const std::wstring text = file.getString(kFormSection, row.key);
        switch (row.kind) {
            case FormKind::SwitchOnWhenEmpty:
                m_form.*row.flag = ReadTrueOrEmpty(text);
                break;
            case FormKind::SwitchOffWhenEmpty:
                m_form.*row.flag = ReadTrueIgnoringCase(text);
                break;
            case FormKind::Number: {
                // The optional keeps a missing or unreadable number apart from a real 0: an empty
                // DefQuantity gives the fallback 1, while a stored "0" lies in its range and stays
                // 0.
                const OptionalInt value = ParseOptionalInt(text);
                m_form.*row.number =
                    value && *value >= row.min && *value <= row.max ? *value : row.fallback;
                break;
            }
        }
    }
    // Done after the loop because it needs the DefQuantity just read. A stored 10 with a maximum
    // of 5 becomes 5; without a maximum the value stays as read.
    if (maxOrderQuantity && m_form.DefQuantity > *maxOrderQuantity)
        m_form.DefQuantity = *maxOrderQuantity;
}

void UserSettings::writeForm(ProfileFile& file) const {
    for (const FormKey& row : kFormKeys) {
        // This test also decides which member pointer is used: `flag` is null in a number row and
        // `number` is null in a switch row.
        if (row.kind != FormKind::Number) {
            file.setString(kFormSection, row.key, LowerTrueFalseText(m_form.*row.flag));
        } else if (!row.skipDefault || m_form.*row.number != row.fallback) {
            file.setString(kFormSection, row.key, FormatInt(m_form.*row.number));
        }
    }
}

// List numbers start at 1, both in the section names, such as Local_WatchList_1, and in the calls
// to add().
void UserSettings::readWatchLists(const ProfileFile& file, const wchar_t* prefix,
                                  ContractListSet& lists) {
    for (int n = 1; n <= kWatchListSectionsRead; ++n) {
        const std::wstring section = std::wstring(prefix) + L"_" + std::to_wstring(n);
        for (int k = 1; k <= kMaxWatchListCodes; ++k) {
            const std::wstring code = file.getString(section, Numbered(L"contract_", k));
            // The first empty code ends the list: with contract_3 empty, contract_4 is never
            // looked at. The writer must therefore number codes without gaps.
            if (code.empty()) break;
            // Guards the list number, since the loop runs over more sections than the set has
            // lists.
            if (n <= ContractListSet::kLists) lists.add(n, code);
        }
    }
}

void UserSettings::writeWatchLists(ProfileFile& file, const wchar_t* prefix,
                                   const ContractListSet& lists) const {
    for (int n = 1; n <= ContractListSet::kLists; ++n) {
        const std::wstring section = std::wstring(prefix) + L"_" + std::to_wstring(n);
        // Without the erase, a list that shrank from five codes to three would keep contract_4 and
        // contract_5, and the next load would add them again. Only the sections rewritten here are
        // erased.
        file.eraseSection(section);
        const std::vector<std::wstring>& codes = lists.getList(n)->codes();
        for (std::size_t k = 0; k < codes.size(); ++k)
            file.setString(section, Numbered(L"contract_", static_cast<int>(k + 1)), codes[k]);
    }
}

void UserSettings::readAccounts(const ProfileFile& file) {
    for (int n = 1; n <= kAccountNumbers; ++n) {
        const std::wstring nn = TwoDigits(n);
        const std::wstring nick = file.getString(kAccountsSection, L"Account_NickName_" + nn);
        const std::wstring id = file.getString(kAccountsSection, L"Account_ID_" + nn);
        // An entry needs a nickname or an ID; a phone number alone is dropped. A gap does not end
        // the loop, unlike in the watch lists, so later numbers are still read.
        if (nick.empty() && id.empty()) continue;
        m_accounts.add(nick, id, file.getString(kAccountsSection, L"Account_Phone_" + nn));
    }
}

void UserSettings::writeAccounts(ProfileFile& file) const {
    // Clears removed accounts, and also fields that have become empty: these get no key below, so
    // an old value would otherwise survive under the same number.
    file.eraseSection(kAccountsSection);
    std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
    // getItem ends the loop by returning false for an index past the last item. Keys count from 1,
    // so item 0 is written under 01.
    for (std::size_t i = 0; m_accounts.getItem(i, item); ++i) {
        const std::wstring nn = TwoDigits(static_cast<int>(i + 1));
        if (!item->nickName.empty())
            file.setString(kAccountsSection, L"Account_NickName_" + nn, item->nickName);
        if (!item->accountId.empty())
            file.setString(kAccountsSection, L"Account_ID_" + nn, item->accountId);
        if (!item->phone.empty())
            file.setString(kAccountsSection, L"Account_Phone_" + nn, item->phone);
    }
}

void UserSettings::readWindows(const ProfileFile& file) {
    WindowLayout& layout = m_layout;
    {
        const std::wstring main = file.getString(kWindowsSectionRead, L"Main");
        const std::vector<std::wstring> fields = SplitComma(main, 2);
        // The comma is looked for in the raw text as well, so a value without one gives the (0,0)
        // rect whatever the split returns. Unlike the other windows, the main window's rect is set
        // on each path; load() takes it back when there was no settings file.
        if (main.find(L',') == std::wstring::npos || fields.size() != 2)
            layout.setMainRect(WindowRect{});
        else
            layout.setMainRect(WindowRect{Coordinate(fields[0]), Coordinate(fields[1]), 0, 0});
    }
    // Both windows share the two-field form. A wrong field count leaves the record as it was,
    // without marking it valid.
    for (const auto& [key, single] : {std::pair{L"MarginTable", &layout.m_marginTable},
                                      std::pair{L"MarginCalculator", &layout.m_marginCalculator}}) {
        const std::vector<std::wstring> fields =
            SplitComma(file.getString(kWindowsSectionRead, key), 2);
        if (fields.size() != 2) continue;
        single->rect = WindowRect{Coordinate(fields[0]), Coordinate(fields[1]), 0, 0};
        single->valid = true;
    }
    {
        const std::vector<std::wstring> fields =
            SplitComma(file.getString(kWindowsSectionRead, L"QuickTrade"), 3);
        if (fields.size() == 3) {
            layout.m_quickTrade.rect =
                WindowRect{Coordinate(fields[0]), Coordinate(fields[1]), 0, 0};
            layout.m_quickTrade.contract = fields[2];
            layout.m_quickTrade.valid = true;
        }
    }
    ReadSlots(file, L"PriceDepth_Form_", WindowLayout::kPriceDepthSlots, false,
              [&](int n, const WindowRect& rect, const std::wstring& contract) {
                  layout.setPriceDepthPosition(n, rect, contract);
              });
    // Makes a `store` callback for one slot array. The callback holds a reference to the array,
    // which is a member of m_layout and so outlives the ReadSlots call that uses it.
    auto storeInto = [](auto& slots) {
        return [&slots](int n, const WindowRect& rect, const std::wstring& contract) {
            SavedWindowRecord& record = slots[static_cast<std::size_t>(n)];
            record.rect = rect;
            record.contract = contract;
            record.valid = true;
        };
    };
    // These two kinds of window need a contract to be restored, whereas a price depth record is
    // accepted with an empty one.
    ReadSlots(file, L"Fast_Trade_Form_", WindowLayout::kFastTradeSlots, true,
              storeInto(layout.m_fastTrade));
    ReadSlots(file, L"Accum_Trade_Form_", WindowLayout::kAccumTradeSlots, true,
              storeInto(layout.m_accumTrade));

    // Packs accepted records from index 0 on, as ReadSlots does; the twelve fields and the
    // separate name key are why it has its own loop.
    int next = 0;
    for (int n = 1; n <= WindowLayout::kPlaceOrderSlots; ++n) {
        const std::wstring key = L"PlaceOrder_Form_" + TwoDigits(n);
        // The account name has a key of its own and never goes through the comma split, so a comma
        // in a name cannot shift the other fields.
        const std::wstring accountName = file.getString(kWindowsSectionRead, key + L"_AccountName");
        const std::wstring value = file.getString(kWindowsSectionRead, key);
        if (value.empty()) continue;
        const std::vector<std::wstring> f = SplitComma(value, 12);
        if (f.size() != 12) continue;
        // The last flags are not passed in file order. The file holds tPlus1, markupBy,
        // auctionOrder and locked as fields 8 to 11 counted from 0, while the call takes markupBy,
        // auctionOrder, tPlus1 and locked. Reordering either side alone would swap flags without
        // any error, as all four are of the same type.
        layout.setPlaceOrderFields(next++, WindowRect{Coordinate(f[0]), Coordinate(f[1]), 0, 0},
                                   f[2], f[3], ParseOptionalDouble(f[4]), ParseOptionalDouble(f[5]),
                                   ParseOptionalInt(f[6]), ParseOptionalInt(f[7]),
                                   ReadTrueExactCase(f[9]), ReadTrueExactCase(f[10]),
                                   ReadTrueExactCase(f[8]), ReadTrueExactCase(f[11]), accountName);
    }
}

void UserSettings::writeWindows(ProfileFile& file) const {
    const WindowLayout& layout = m_layout;
    // Windows that are no longer valid get no key below, so their earlier entries must go first or
    // they would be restored at the next load.
    file.eraseSection(kWindowsSectionWritten);
    // Main is written even without a valid place, and "0,0" then reads back as the screen corner.
    file.setString(kWindowsSectionWritten, L"Main",
                   layout.m_main.valid ? Position(layout.m_main) : L"0,0");
    if (layout.m_marginTable.valid)
        file.setString(kWindowsSectionWritten, L"MarginTable", Position(layout.m_marginTable));
    if (layout.m_marginCalculator.valid)
        file.setString(kWindowsSectionWritten, L"MarginCalculator",
                       Position(layout.m_marginCalculator));
    // Without a contract the quick trade window is not stored, so it is not restored at the next
    // load.
    if (layout.m_quickTrade.valid && !layout.m_quickTrade.contract.empty())
        file.setString(kWindowsSectionWritten, L"QuickTrade",
                       PositionAndContract(layout.m_quickTrade));
    WriteSlots(file, L"PriceDepth_Form_", layout.m_priceDepth);
    WriteSlots(file, L"Fast_Trade_Form_", layout.m_fastTrade);
    WriteSlots(file, L"Accum_Trade_Form_", layout.m_accumTrade);
    // Counts valid records only, so the keys run from 01 without gaps, as in WriteSlots.
    int number = 0;
    for (const SavedWindowRecord& r : layout.m_placeOrder) {
        if (!r.valid) continue;
        const std::wstring key = L"PlaceOrder_Form_" + TwoDigits(++number);
        // Must give exactly the twelve fields readWindows expects: two coordinates, contract,
        // account, price, limit price, quantity, spareNumber and four flags. An empty spareNumber
        // is stored as 2, so it comes back as a number and no longer as empty.
        const std::wstring value =
            Position(r) + L"," + r.contract + L"," + r.account + L"," +
            FormatOptionalDouble(r.price, false) + L"," +
            FormatOptionalDouble(r.limitPrice, false) + L"," +
            FormatOptionalInt(r.quantity, false) + L"," +
            (r.spareNumber ? FormatInt(*r.spareNumber) : L"2") + L"," +
            LowerTrueFalseText(r.tPlus1) + L"," + LowerTrueFalseText(r.markupBy) + L"," +
            LowerTrueFalseText(r.auctionOrder) + L"," + LowerTrueFalseText(r.locked);
        file.setString(kWindowsSectionWritten, key, value);
        file.setString(kWindowsSectionWritten, key + L"_AccountName", r.accountName);
    }
}

void UserSettings::readOCOSettings(const ProfileFile& file) {
    for (int n = 1; n <= kMaxOCOSettingEntries; ++n) {
        const std::wstring nn = TwoDigits(n);
        const std::wstring contract =
            file.getString(kOCOSettingSection, L"OCO_Setting_Entry_Contract_" + nn);
        // The contract decides whether an entry exists: without one the other four keys are not
        // read, and the loop goes on to the next number.
        if (contract.empty()) continue;
        auto entry = std::make_shared<OCOSettingEntry>();
        entry->contract = contract;
        // A markup that is missing or not a number stays an empty optional here. The writer stores
        // an empty one as 0, so after one save and load it is a real 0.
        entry->triggerMarkup = ParseOptionalInt(
            file.getString(kOCOSettingSection, L"OCO_Setting_Entry_Trigger_Markup_" + nn));
        entry->markupBy = ParseOptionalInt(
            file.getString(kOCOSettingSection, L"OCO_Setting_Entry_Markup_By_" + nn));
        // These flags go through ReadTrueExactCase, not the readers used for the form's switches,
        // so the spelling LowerTrueFalseText writes has to match it exactly.
        entry->autoOCO = ReadTrueExactCase(
            file.getString(kOCOSettingSection, L"OCO_Setting_Entry_AUTO_OCO_" + nn));
        entry->enableMarkup = ReadTrueExactCase(
            file.getString(kOCOSettingSection, L"OCO_Setting_Entry_Enable_Markup_" + nn));
        m_ocoSettings.push_back(std::move(entry));
    }
}

void UserSettings::writeOCOSettings(ProfileFile& file) const {
    // Entries are renumbered from 01 in list order. After a drop from three entries to two, the
    // keys ending in 03 would otherwise bring the removed one back.
    file.eraseSection(kOCOSettingSection);
    for (std::size_t i = 0; i < m_ocoSettings.size(); ++i) {
        const OCOSettingEntry& e = *m_ocoSettings[i];
        const std::wstring nn = TwoDigits(static_cast<int>(i + 1));
        file.setString(kOCOSettingSection, L"OCO_Setting_Entry_Contract_" + nn, e.contract);
        file.setString(kOCOSettingSection, L"OCO_Setting_Entry_Trigger_Markup_" + nn,
                       FormatInt(e.triggerMarkup.value_or(0)));
        file.setString(kOCOSettingSection, L"OCO_Setting_Entry_Markup_By_" + nn,
                       FormatInt(e.markupBy.value_or(0)));
        file.setString(kOCOSettingSection, L"OCO_Setting_Entry_AUTO_OCO_" + nn,
                       LowerTrueFalseText(e.autoOCO));
        file.setString(kOCOSettingSection, L"OCO_Setting_Entry_Enable_Markup_" + nn,
                       LowerTrueFalseText(e.enableMarkup));
    }
}

// Requires all five texts to be filled and price, object and compare to be numbers. It does not
// check ranges: an object of "7" passes here and is mapped by addPriceAlertFromText.
bool UserSettings::alertTextsValid(const std::wstring& contract, const std::wstring& account,
                                   const std::wstring& price, const std::wstring& object,
                                   const std::wstring& compare) {
    return !contract.empty() && !price.empty() && !account.empty() && !object.empty() &&
           !compare.empty() && ParseOptionalDouble(price) && ParseOptionalInt(object) &&
           ParseOptionalInt(compare);
}

// Adds one alert, or returns false and leaves the list unchanged when a text is invalid or the
// list is full. readPriceAlerts uses it too, so loaded alerts meet the same rules.
bool UserSettings::addPriceAlertFromText(const std::wstring& contract, const std::wstring& account,
                                         const std::wstring& price, const std::wstring& object,
                                         const std::wstring& compare) {
    if (!alertTextsValid(contract, account, price, object, compare)) return false;
    if (m_priceAlerts.size() >= static_cast<std::size_t>(kMaxPriceAlerts)) return false;
    // The optionals here and below can be dereferenced only because alertTextsValid has already
    // parsed the same texts.
    auto alert = std::make_shared<PriceAlertEntry>(contract, account, *ParseOptionalDouble(price));
    const int objectNumber = *ParseOptionalInt(object);
    // Only the number 1 gives true; "0" and "2" both give false.
    alert->compare = *ParseOptionalInt(compare) == 1;
    // Keeps 1 and 2 and turns any other number into 0, so "7" and "-1" both become 0.
    alert->object = objectNumber == 1 || objectNumber == 2 ? objectNumber : 0;
    m_priceAlerts.push_back(std::move(alert));
    return true;
}

void UserSettings::readPriceAlerts(const std::wstring& fileName, const std::wstring& section) {
    const ProfileFile file(fileName);
    // The result of each add is ignored on purpose of the loop: an empty or invalid number is
    // passed over and later ones are still tried, closing gaps in the list.
    for (int n = 1; n <= kMaxPriceAlerts; ++n)
        addPriceAlertFromText(file.getString(section, AlertKey(n, L"Contract")),
                              file.getString(section, AlertKey(n, L"Account")),
                              file.getString(section, AlertKey(n, L"Price")),
                              file.getString(section, AlertKey(n, L"Object")),
                              file.getString(section, AlertKey(n, L"Compare")));
}

void UserSettings::readStoredOrders(const std::wstring& fileName, const std::wstring& section) {
    const ProfileFile file(fileName);
    for (int n = 1; n <= kMaxStoredOrders; ++n) {
        const std::wstring contract = file.getString(section, StoredKey(n, L"Contract"));
        const std::wstring account = file.getString(section, StoredKey(n, L"Account"));
        const std::wstring price = file.getString(section, StoredKey(n, L"Price"));
        const std::wstring quantity = file.getString(section, StoredKey(n, L"Quantity"));
        const std::wstring side = file.getString(section, StoredKey(n, L"Side"));
        // All five fields must be present; an incomplete order is skipped, and no default is put
        // in for the missing part.
        if (contract.empty() || account.empty() || price.empty() || quantity.empty() ||
            side.empty())
            continue;
        const OptionalDouble value = ParseOptionalDouble(price);
        const OptionalInt count = ParseOptionalInt(quantity);
        const bool bid = EqualsIgnoringCase(side, L"BID");
        // Drops an order whose price or quantity is not a number, whose quantity is zero or
        // negative, or whose side is neither BID nor ASK in any mix of case. An unknown side is
        // refused rather than taken as ASK.
        if (!value || !count || *count <= 0 || !(bid || EqualsIgnoringCase(side, L"ASK"))) continue;
        m_storedOrders.push_back(
            std::make_shared<StoredOrderEntry>(contract, account, *value, *count, bid ? 1 : 0));
    }
}

bool UserSettings::savePriceAlerts(const std::wstring& folder) const {
    ProfileFile file(JoinPath(folder, kAlertOrderFileName));
    // With no alerts left, the emptied section is still saved, which is how deleting the last
    // alert reaches the file.
    file.eraseSection(kAlertSection);
    int n = 0;
    for (const auto& alert : m_priceAlerts) {
        ++n;
        file.setString(kAlertSection, AlertKey(n, L"Contract"), alert->contract);
        // An object outside 0 to 2 is stored as -1, which addPriceAlertFromText turns into 0 at
        // the next load.
        file.setString(kAlertSection, AlertKey(n, L"Object"),
                       FormatInt(alert->object >= 0 && alert->object <= 2 ? alert->object : -1));
        file.setString(kAlertSection, AlertKey(n, L"Compare"), FormatInt(alert->compare ? 1 : 0));
        file.setString(kAlertSection, AlertKey(n, L"Price"), FormatDouble(alert->price));
        file.setString(kAlertSection, AlertKey(n, L"Account"), alert->account);
    }
    return file.save();
}

bool UserSettings::saveStoredOrders(const std::wstring& folder) const {
    ProfileFile file(JoinPath(folder, kStoredOrderFileName));
    // Orders are numbered from 1 again at each save, so the old section goes first; otherwise
    // entries beyond the new count would be loaded again.
    file.eraseSection(kStoredSection);
    int n = 0;
    for (const auto& order : m_storedOrders) {
        ++n;
        file.setString(kStoredSection, StoredKey(n, L"Contract"), order->contract);
        file.setString(kStoredSection, StoredKey(n, L"Account"), order->account);
        file.setString(kStoredSection, StoredKey(n, L"Price"), FormatDouble(order->price));
        file.setString(kStoredSection, StoredKey(n, L"Quantity"), FormatInt(order->quantity));
        // The reverse of the mapping in readStoredOrders: 1 is BID and any other value is written
        // as ASK, which loads as 0.
        file.setString(kStoredSection, StoredKey(n, L"Side"), order->side == 1 ? L"BID" : L"ASK");
    }
    return file.save();
}

}  // namespace dorvane::vexa::frontend
