/*
 * Holds one user's settings in memory and keeps their bounds; the functions here neither read nor
 * write files. Watch lists are numbered from 1, window slots from 0, and a number outside the
 * range yields a null pointer or false instead of an access. Saved windows carry a `valid` flag
 * that decides whether a getter hands the record out, so clearing a slot only drops the flag.
 * Lists with a maximum size check it before each append, and except for the account table they
 * also tell the user when they are full. The form options are plain values whose first-run state
 * comes from the macro lists in the header.
 */
#include "gui/settings/UserSettings.h"

#include <cstdlib>

#include "gui/settings/SettingsText.h"

namespace dorvane::vexa::frontend {
namespace {

// Gives the setters one range check for every slot array. The sign is tested before the cast,
// since a negative n would turn into a huge unsigned index.
template <std::size_t N>
SavedWindowRecord* Slot(std::array<SavedWindowRecord, N>& slots, int n) {
    return n >= 0 && static_cast<std::size_t>(n) < N ? &slots[static_cast<std::size_t>(n)]
                                                     : nullptr;
}

// Leaves `record` untouched when it returns false, so a caller may fill in defaults beforehand. An
// unused slot and a number out of range look the same to the caller.
template <std::size_t N>
bool GetSlot(const std::array<SavedWindowRecord, N>& slots, int n, SavedWindowRecord& record) {
    if (n < 0 || static_cast<std::size_t>(n) >= N || !slots[static_cast<std::size_t>(n)].valid)
        return false;
    record = slots[static_cast<std::size_t>(n)];
    return true;
}

// The counterpart of GetSlot for windows that have one record and no number; here too `record`
// changes only on success.
bool GetSingle(const SavedWindowRecord& source, SavedWindowRecord& record) {
    if (source.valid) record = source;
    return source.valid;
}

constexpr const wchar_t* kBuiltInApprovalReasons[] = {
    L"Released Margin",     L"Deposited but not add yet",
    L"Equity in other A/C", L"Position with Long Options",
    L"Spread Trading",      L"Withdraw order simultaneously",
};

}  // namespace

bool ContractList::get(std::size_t n, std::wstring& code) const {
    if (n >= m_codes.size()) return false;
    code = m_codes[n];
    return true;
}

// List 1 sits at index 0 and list 5 at index 4; 0 and 6 give null.
ContractList* ContractListSet::getList(int n) {
    return n >= 1 && n <= kLists ? &m_lists[static_cast<std::size_t>(n - 1)] : nullptr;
}

const ContractList* ContractListSet::getList(int n) const {
    return n >= 1 && n <= kLists ? &m_lists[static_cast<std::size_t>(n - 1)] : nullptr;
}

// False also for a number that names no list, so it does not prove that a code can be added.
bool ContractListSet::isFull(int n) const {
    const ContractList* list = getList(n);
    return list != nullptr && list->size() >= static_cast<std::size_t>(kMaxWatchListCodes);
}

bool ContractListSet::add(int n, const std::wstring& code) {
    ContractList* list = getList(n);
    // Tested ahead of isFull, which reports false for a missing list and would let the null
    // pointer through to push_back.
    if (list == nullptr) return false;
    if (isFull(n)) {
        ShowListFullMessage(BoundedList::WatchList);
        return false;
    }
    list->push_back(code);
    return true;
}

// Returns false without telling the user, unlike ContractListSet::add. Texts are stored as given:
// duplicates and empty ones are accepted.
bool AccountQuickSearchTable::add(const std::wstring& nickName, const std::wstring& accountId,
                                  const std::wstring& phone) {
    if (m_items.size() >= static_cast<std::size_t>(kMaxItems)) return false;
    m_items.push_back(std::make_shared<_AccountQuickSearchItem>(
        _AccountQuickSearchItem{nickName, accountId, phone}));
    return true;
}

// Hands out the shared item itself, not a copy, so a change made through the pointer shows up in
// the table. On false `item` keeps its old value.
bool AccountQuickSearchTable::getItem(std::size_t n,
                                      std::shared_ptr<_AccountQuickSearchItem>& item) const {
    if (n >= m_items.size()) return false;
    item = m_items[n];
    return true;
}

std::wstring AccountQuickSearchTable::accountIdOfNickName(std::wstring_view text) const {
    // Table order decides between equal nick names. An entry lacking its account id is passed
    // over, so a later one with the same nick name can still match.
    for (const auto& item : m_items)
        if (!item->nickName.empty() && !item->accountId.empty() &&
            EqualsIgnoringCase(item->nickName, text))
            return item->accountId;
    return {};
}

// Compares the items' texts. A defaulted operator would compare the shared pointers and call two
// tables with equal contents different.
bool AccountQuickSearchTable::operator==(const AccountQuickSearchTable& other) const {
    if (m_items.size() != other.m_items.size()) return false;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (!(*m_items[i] == *other.m_items[i])) return false;
    return true;
}

bool WindowLayout::getMainRect(WindowRect& rect) const {
    if (m_main.valid) rect = m_main.rect;
    return m_main.valid;
}

void WindowLayout::setMainRect(const WindowRect& rect) {
    m_main.rect = rect;
    m_main.valid = true;
}

bool WindowLayout::getMarginCalculatorRecord(SavedWindowRecord& record) const {
    return GetSingle(m_marginCalculator, record);
}
bool WindowLayout::getMarginTableRecord(SavedWindowRecord& record) const {
    return GetSingle(m_marginTable, record);
}
bool WindowLayout::getQuickTradeRecord(SavedWindowRecord& record) const {
    return GetSingle(m_quickTrade, record);
}

bool WindowLayout::getPriceDepthRecord(int n, SavedWindowRecord& record) const {
    return GetSlot(m_priceDepth, n, record);
}
// Copies the whole record including its `valid` flag, so storing one with the flag off leaves the
// slot unused. A number out of range is ignored.
void WindowLayout::setPriceDepthRecord(int n, const SavedWindowRecord& record) {
    if (SavedWindowRecord* slot = Slot(m_priceDepth, n)) *slot = record;
}
// Changes only the place and the contract and marks the slot used; the other fields keep what an
// earlier record left there.
void WindowLayout::setPriceDepthPosition(int n, const WindowRect& rect,
                                         const std::wstring& contract) {
    if (SavedWindowRecord* slot = Slot(m_priceDepth, n)) {
        slot->rect = rect;
        slot->contract = contract;
        slot->valid = true;
    }
}
// The old contents stay behind the dropped flag. They no longer reach a getter, but WindowLayout's
// operator== still compares them.
void WindowLayout::clearPriceDepthRecord(int n) {
    if (SavedWindowRecord* slot = Slot(m_priceDepth, n)) slot->valid = false;
}
bool WindowLayout::getFastTradeRecord(int n, SavedWindowRecord& record) const {
    return GetSlot(m_fastTrade, n, record);
}
void WindowLayout::setFastTradeRecord(int n, const SavedWindowRecord& record) {
    if (SavedWindowRecord* slot = Slot(m_fastTrade, n)) *slot = record;
}
void WindowLayout::clearFastTradeRecord(int n) {
    if (SavedWindowRecord* slot = Slot(m_fastTrade, n)) slot->valid = false;
}
bool WindowLayout::getAccumTradeRecord(int n, SavedWindowRecord& record) const {
    return GetSlot(m_accumTrade, n, record);
}
void WindowLayout::setAccumTradeRecord(int n, const SavedWindowRecord& record) {
    if (SavedWindowRecord* slot = Slot(m_accumTrade, n)) *slot = record;
}
void WindowLayout::clearAccumTradeRecord(int n) {
    if (SavedWindowRecord* slot = Slot(m_accumTrade, n)) slot->valid = false;
}
bool WindowLayout::getPlaceOrderRecord(int n, SavedWindowRecord& record) const {
    return GetSlot(m_placeOrder, n, record);
}
void WindowLayout::setPlaceOrderRecord(int n, const SavedWindowRecord& record) {
    if (SavedWindowRecord* slot = Slot(m_placeOrder, n)) *slot = record;
}
// Assigns every member of SavedWindowRecord, so nothing of an earlier order survives in the slot.
// A member added to the struct must be added here too.
void WindowLayout::setPlaceOrderFields(int n, const WindowRect& rect, const std::wstring& contract,
                                       const std::wstring& account, const OptionalDouble& price,
                                       const OptionalDouble& limitPrice,
                                       const OptionalInt& quantity, const OptionalInt& spareNumber,
                                       bool markupBy, bool auctionOrder, bool tPlus1, bool locked,
                                       const std::wstring& accountName) {
    SavedWindowRecord* slot = Slot(m_placeOrder, n);
    if (slot == nullptr) return;
    slot->rect = rect;
    slot->contract = contract;
    slot->account = account;
    slot->price = price;
    slot->limitPrice = limitPrice;
    slot->quantity = quantity;
    slot->spareNumber = spareNumber;
    slot->markupBy = markupBy;
    slot->auctionOrder = auctionOrder;
    slot->tPlus1 = tPlus1;
    slot->locked = locked;
    slot->accountName = accountName;
    slot->valid = true;
}
void WindowLayout::clearPlaceOrderRecord(int n) {
    if (SavedWindowRecord* slot = Slot(m_placeOrder, n)) slot->valid = false;
}

// Drops the sign: a stored -20 is reported as 20, while formValues() still shows -20.
int UserSettings::getWarningPrice() const {
    return std::abs(m_form.WarningPrice);
}

// Integer division cuts off the remainder: 250 gives 2, 99 gives 0, and -250 gives 2 as well.
int UserSettings::getWaningPercentLimit() const {
    return std::abs(m_form.WaningPercent) / 100;
}

bool UserSettings::setOCOSettingEntries(const OCOSettingEntries& entries) {
    // The old list goes first, so `entries` must not be the vector returned by
    // getOCOSettingEntries, which would be empty before the loop starts.
    m_ocoSettings.clear();
    for (const auto& entry : entries) {
        // Checked before each append, so a list of exactly the maximum length returns true. On
        // overflow the entries already taken stay.
        if (m_ocoSettings.size() >= static_cast<std::size_t>(kMaxOCOSettingEntries)) {
            ShowListFullMessage(BoundedList::OCOSettings);
            return false;
        }
        m_ocoSettings.push_back(entry);
    }
    return true;
}

// The entry is moved in and shared with whoever else holds it. When the list is full it stays
// unchanged.
bool UserSettings::addOCOSettingEntry(std::shared_ptr<OCOSettingEntry> entry) {
    if (m_ocoSettings.size() >= static_cast<std::size_t>(kMaxOCOSettingEntries)) {
        ShowListFullMessage(BoundedList::OCOSettings);
        return false;
    }
    m_ocoSettings.push_back(std::move(entry));
    return true;
}

bool UserSettings::addPriceAlert(std::shared_ptr<PriceAlertEntry> alert) {
    if (m_priceAlerts.size() >= static_cast<std::size_t>(kMaxPriceAlerts)) {
        ShowListFullMessage(BoundedList::PriceAlerts);
        return false;
    }
    m_priceAlerts.push_back(std::move(alert));
    return true;
}

bool UserSettings::addStoredOrder(std::shared_ptr<StoredOrderEntry> order) {
    if (m_storedOrders.size() >= static_cast<std::size_t>(kMaxStoredOrders)) {
        ShowListFullMessage(BoundedList::StoredOrders);
        return false;
    }
    m_storedOrders.push_back(std::move(order));
    return true;
}

void UserSettings::applyFirstRunDefaults() {
// Picks the third column of each row, where the field initialisers take the second. DefQuantity,
// for example, starts at 0 and becomes 1 here. An option added to either header list is covered
// without a change here.
#define VEXA_FORM_FIRST_RUN(name, initial, firstRun) m_form.name = firstRun;
    VEXA_FORM_SWITCHES(VEXA_FORM_FIRST_RUN)
    VEXA_FORM_NUMBERS(VEXA_FORM_FIRST_RUN)
#undef VEXA_FORM_FIRST_RUN
}

// Does not clear the list first, so a second call would add the same reasons again.
void UserSettings::seedApprovalReasons() {
    for (const wchar_t* reason : kBuiltInApprovalReasons) m_approvalReasons.emplace_back(reason);
}

}  // namespace dorvane::vexa::frontend
