#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/common/NumberText.h"
#include "gui/settings/SettingsEntries.h"

// Everything the front end keeps for one login id: watch lists, the account quick-search
// table, the saved window layout, OCO settings, approval reasons, price alerts, stored orders
// and the order-entry options. Files: "Setting.ini", "AlertOrder.ini", "StoredOrder.ini" in the
// per-user folder; the older files are converted once. GUI thread only.
namespace dorvane::vexa::frontend {

class ProfileFile;

inline constexpr const wchar_t* kSettingFileName = L"Setting.ini";
inline constexpr const wchar_t* kAlertOrderFileName = L"AlertOrder.ini";
inline constexpr const wchar_t* kStoredOrderFileName = L"StoredOrder.ini";

class ContractList {
public:
    std::size_t size() const { return m_codes.size(); }
    void clear() { m_codes.clear(); }
    void push_back(const std::wstring& code) { m_codes.push_back(code); }
    bool get(std::size_t n, std::wstring& code) const;
    const std::vector<std::wstring>& codes() const { return m_codes; }
    bool operator==(const ContractList&) const = default;

private:
    std::vector<std::wstring> m_codes;
};

// Lists 1 to 5; a sixth exists but is never reached.
class ContractListSet {
public:
    static constexpr int kLists = 5;
    ContractList* getList(int n);
    const ContractList* getList(int n) const;
    // False for a number outside 1..5 and for a full list (the user is told).
    bool add(int n, const std::wstring& code);
    bool isFull(int n) const;
    bool operator==(const ContractListSet&) const = default;

private:
    std::array<ContractList, 6> m_lists;
};

class AccountQuickSearchTable {
public:
    static constexpr int kMaxItems = 20;
    struct _AccountQuickSearchItem {
        std::wstring nickName;
        std::wstring accountId;
        std::wstring phone;
        bool operator==(const _AccountQuickSearchItem&) const = default;
    };
    // False (nothing added) when the table already holds 20 items.
    bool add(const std::wstring& nickName, const std::wstring& accountId,
             const std::wstring& phone);
    bool getItem(std::size_t n, std::shared_ptr<_AccountQuickSearchItem>& item) const;
    // The account id of the first item whose nick name is `text` in any letter case; empty when
    // none. Items without a nick name or without an account id never match.
    std::wstring accountIdOfNickName(std::wstring_view text) const;
    std::size_t size() const { return m_items.size(); }
    void clear() { m_items.clear(); }
    bool operator==(const AccountQuickSearchTable& other) const;

private:
    std::vector<std::shared_ptr<_AccountQuickSearchItem>> m_items;
};

struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowRect&) const = default;
};

struct SavedWindowRecord {
    bool valid = false;
    WindowRect rect;
    std::wstring contract;
    std::wstring account;
    std::wstring accountName;
    OptionalDouble price;
    OptionalDouble limitPrice;
    OptionalInt quantity;
    OptionalInt spareNumber;
    bool markupBy = false;
    bool auctionOrder = false;
    bool tPlus1 = false;
    bool locked = false;
    bool operator==(const SavedWindowRecord&) const = default;
};

class WindowLayout {
public:
    static constexpr int kPriceDepthSlots = 10;
    static constexpr int kFastTradeSlots = 4;
    static constexpr int kAccumTradeSlots = 4;
    static constexpr int kPlaceOrderSlots = 5;

    bool getMainRect(WindowRect& rect) const;
    void setMainRect(const WindowRect& rect);
    bool getMarginCalculatorRecord(SavedWindowRecord& record) const;
    void setMarginCalculatorRecord(const SavedWindowRecord& record) { m_marginCalculator = record; }
    bool getMarginTableRecord(SavedWindowRecord& record) const;
    void setMarginTableRecord(const SavedWindowRecord& record) { m_marginTable = record; }
    bool getQuickTradeRecord(SavedWindowRecord& record) const;
    void setQuickTradeRecord(const SavedWindowRecord& record) { m_quickTrade = record; }

    bool getPriceDepthRecord(int n, SavedWindowRecord& record) const;
    void setPriceDepthRecord(int n, const SavedWindowRecord& record);
    void setPriceDepthPosition(int n, const WindowRect& rect, const std::wstring& contract);
    void clearPriceDepthRecord(int n);
    bool getFastTradeRecord(int n, SavedWindowRecord& record) const;
    void setFastTradeRecord(int n, const SavedWindowRecord& record);
    void clearFastTradeRecord(int n);
    bool getAccumTradeRecord(int n, SavedWindowRecord& record) const;
    void setAccumTradeRecord(int n, const SavedWindowRecord& record);
    void clearAccumTradeRecord(int n);
    bool getPlaceOrderRecord(int n, SavedWindowRecord& record) const;
    void setPlaceOrderRecord(int n, const SavedWindowRecord& record);
    void setPlaceOrderFields(int n, const WindowRect& rect, const std::wstring& contract,
                             const std::wstring& account, const OptionalDouble& price,
                             const OptionalDouble& limitPrice, const OptionalInt& quantity,
                             const OptionalInt& spareNumber, bool markupBy, bool auctionOrder,
                             bool tPlus1, bool locked, const std::wstring& accountName);
    void clearPlaceOrderRecord(int n);

    bool operator==(const WindowLayout&) const = default;

private:
    friend class UserSettings;
    SavedWindowRecord m_main;
    SavedWindowRecord m_marginCalculator;
    SavedWindowRecord m_marginTable;
    SavedWindowRecord m_quickTrade;
    std::array<SavedWindowRecord, kPriceDepthSlots> m_priceDepth{};
    std::array<SavedWindowRecord, kFastTradeSlots> m_fastTrade{};
    std::array<SavedWindowRecord, kAccumTradeSlots> m_accumTrade{};
    std::array<SavedWindowRecord, kPlaceOrderSlots> m_placeOrder{};
};

// The [Form] switches: name, value at construction, first-run value.
#define VEXA_FORM_SWITCHES(X)                               \
    X(EnableMarkupPoint, false, false)                      \
    X(PopupForDoneOrder, false, true)                       \
    X(SoundMode, false, true)                               \
    X(PromptPrice, false, true)                             \
    X(PromptStockFuturesPrice, false, false)                \
    X(PromptDuplicateOrder, false, true)                    \
    X(MouseWheel, false, false)                             \
    X(PromptPlaceOrder, false, true)                        \
    X(EnableTendencyBar, false, true)                       \
    X(RecordTransactionTicks, false, false)                 \
    X(MouseClickDisplayOutstandingOrderPrice, false, false) \
    X(MouseClickDisplayDoneOrderPrice, false, false)        \
    X(DisplayAdjustedPL, false, false)                      \
    X(UpdateRealtimePosition, true, true)                   \
    X(WithdrawConfirmWhenQuickTrade, false, true)

// The [Form] numbers: name, value at construction, first-run value.
#define VEXA_FORM_NUMBERS(X) \
    X(DefQuantity, 0, 1)     \
    X(MarkupPoint, 0, 0)     \
    X(WarningPrice, 20, 20)  \
    X(WaningPercent, 0, 0)   \
    X(ActiveTimeoutDuration, 120, 120)

struct FormValues {
#define VEXA_FORM_FIELD(name, initial, firstRun) decltype(initial) name = initial;
    VEXA_FORM_SWITCHES(VEXA_FORM_FIELD)
    VEXA_FORM_NUMBERS(VEXA_FORM_FIELD)
#undef VEXA_FORM_FIELD
    bool operator==(const FormValues&) const = default;
};

class UserSettings {
public:
    using OCOSettingEntries = std::vector<std::shared_ptr<OCOSettingEntry>>;
    using PriceAlerts = std::vector<std::shared_ptr<PriceAlertEntry>>;
    using StoredOrders = std::vector<std::shared_ptr<StoredOrderEntry>>;

#define VEXA_FORM_SWITCH_ACCESS(name, initial, firstRun) \
    bool get##name() const {                             \
        return m_form.name;                              \
    }                                                    \
    void set##name(bool value) {                         \
        m_form.name = value;                             \
    }
    VEXA_FORM_SWITCHES(VEXA_FORM_SWITCH_ACCESS)
#undef VEXA_FORM_SWITCH_ACCESS

    int getDefQuantity() const {
        return m_form.DefQuantity;
    }
    void setDefQuantity(int value) {
        m_form.DefQuantity = value;
    }
    // MarkupPoint while EnableMarkupPoint is on, otherwise 0.
    int getMarkupPoint() const {
        return m_form.EnableMarkupPoint ? m_form.MarkupPoint : 0;
    }
    void setMarkupPoint(int value) {
        m_form.MarkupPoint = value;
    }
    int getWarningPrice() const;
    void setWarningPrice(int value) {
        m_form.WarningPrice = value;
    }
    int getWaningPercent() const {
        return m_form.WaningPercent;
    }
    void setWaningPercent(int value) {
        m_form.WaningPercent = value;
    }
    int getWaningPercentLimit() const;
    int getActiveTimeoutSeconds() const {
        return m_form.ActiveTimeoutDuration * 60;
    }
    const FormValues& formValues() const {
        return m_form;
    }

    ContractListSet& getLocalContractListSet() {
        return m_localLists;
    }
    ContractListSet& getForeignContractListSet() {
        return m_foreignLists;
    }
    AccountQuickSearchTable& getAccountQuickSearchTable() {
        return m_accounts;
    }
    WindowLayout& getWindowLayout() {
        return m_layout;
    }
    OCOSettingEntries& getOCOSettingEntries() {
        return m_ocoSettings;
    }
    std::vector<std::wstring>& getApprovalReasons() {
        return m_approvalReasons;
    }
    PriceAlerts& getPriceAlerts() {
        return m_priceAlerts;
    }
    StoredOrders& getStoredOrders() {
        return m_storedOrders;
    }

    // Replaces the OCO settings by `entries` in order. Beyond the bound the rest is left out,
    // the user is told, and the result is false.
    bool setOCOSettingEntries(const OCOSettingEntries& entries);
    // Appends an entry unless its list is full (then the user is told and the result is false).
    bool addOCOSettingEntry(std::shared_ptr<OCOSettingEntry> entry);
    bool addPriceAlert(std::shared_ptr<PriceAlertEntry> alert);
    bool addStoredOrder(std::shared_ptr<StoredOrderEntry> order);

    // The first-run values of the [Form] options; the other members stay as they are.
    void applyFirstRunDefaults();
    // Appends the six built-in approval reasons.
    void seedApprovalReasons();

    // Reads Setting.ini, AlertOrder.ini and StoredOrder.ini of the per-user `folder`.
    // `maxOrderQuantity` is the logged-in user's maximum order quantity, when known.
    void load(const std::wstring& folder, std::optional<int> maxOrderQuantity);
    // Writes the three files into `folder` (created when missing); false when one failed.
    bool save(const std::wstring& folder) const;
    bool savePriceAlerts(const std::wstring& folder) const;
    bool saveStoredOrders(const std::wstring& folder) const;

    // Appends an alert made from the five texts of a file when they are valid and the list has
    // room; false otherwise.
    bool addPriceAlertFromText(const std::wstring& contract, const std::wstring& account,
                               const std::wstring& price, const std::wstring& object,
                               const std::wstring& compare);

    // Whether addPriceAlertFromText would take these texts (a list with room assumed).
    static bool alertTextsValid(const std::wstring& contract, const std::wstring& account,
                                const std::wstring& price, const std::wstring& object,
                                const std::wstring& compare);

    // Converts the older files of `legacyFolder` into this object. Returns the number of
    // entries left out because their list was full (the caller tells the user).
    int importLegacyFiles(const std::wstring& legacyFolder);

private:
    void readForm(const ProfileFile& file, std::optional<int> maxOrderQuantity);
    void readWatchLists(const ProfileFile& file, const wchar_t* prefix, ContractListSet& lists);
    void readAccounts(const ProfileFile& file);
    void readWindows(const ProfileFile& file);
    void readOCOSettings(const ProfileFile& file);
    void readPriceAlerts(const std::wstring& fileName, const std::wstring& section);
    void readStoredOrders(const std::wstring& fileName, const std::wstring& section);
    void writeForm(ProfileFile& file) const;
    void writeAccounts(ProfileFile& file) const;
    void writeWatchLists(ProfileFile& file, const wchar_t* prefix,
                         const ContractListSet& lists) const;
    void writeWindows(ProfileFile& file) const;
    void writeOCOSettings(ProfileFile& file) const;

    ContractListSet m_localLists;
    ContractListSet m_foreignLists;
    AccountQuickSearchTable m_accounts;
    WindowLayout m_layout;
    OCOSettingEntries m_ocoSettings;
    std::vector<std::wstring> m_approvalReasons;
    PriceAlerts m_priceAlerts;
    StoredOrders m_storedOrders;
    FormValues m_form;
};

}  // namespace dorvane::vexa::frontend
