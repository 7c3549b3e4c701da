/*
 * Reads foreign markets and their futures from the agent and keeps the two columns of a watch-list
 * editor in step. Init loads the markets and stored entries, then RefreshContractList builds the
 * left column without the codes already chosen. Adding and removing move entries between the
 * columns in memory, and only Close writes to the stored list. chosen_ holds the right column in
 * order, and chosenCodes_ holds the same entries' bare codes for quick lookup, so the two must
 * change together. shown_ remembers what the last refresh put on the left and decides which
 * removed entries return there.
 */
#include "gui/services/dialogs/ForeignWatchListRules.h"

#include <algorithm>
#include <memory>

#include "gui/common/ApiViews.h"
#include "gui/common/UserMessages.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

namespace {
constexpr std::uint32_t kFuturesMask = 0x1001;
// Stands for a missing agent or a missing list. It is nonzero, so callers treat it like any other
// failed query.
constexpr int kNotReady = static_cast<int>(0x83000006u);
}  // namespace

int ApiWatchListMarketSource::getMarkets(std::vector<std::wstring>& codes) {
    // The agent is fetched anew on each call, so one that appears later is picked up, and the
    // local pointer holds it until the call ends. The check on agent_ matters because calling an
    // empty std::function throws.
    const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr;
    if (!agent) return kNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>> list;
    // false: the foreign markets; with futures, without options.
    const int result = agent->getExchanges(false, true, false, std::addressof(list));
    if (result != 0) return result;
    if (!list) return kNotReady;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IExchange> exchange;
        // An item that can't be read is skipped without failing the call, so the result can be
        // shorter than count() and still return 0.
        if (list->item(i, std::addressof(exchange)) != 0 || !exchange) continue;
        codes.push_back(TextOrEmpty(exchange->getCode()));
    }
    return 0;
}

int ApiWatchListMarketSource::getFuturesOfMarket(
    const std::wstring& market, std::vector<std::pair<std::wstring, std::wstring>>& out) {
    const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr;
    if (!agent) return kNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>> list;
    const int result =
        agent->getFuturesOfExchange(market.c_str(), kFuturesMask, std::addressof(list));
    if (result != 0) return result;
    if (!list) return kNotReady;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        if (list->item(i, std::addressof(contract)) != 0 || !contract) continue;
        out.emplace_back(TextOrEmpty(contract->getExchangeCode()),
                         TextOrEmpty(contract->getCode()));
    }
    return 0;
}

std::wstring WatchEntryCode(const std::wstring& entry) {
    // "EXCH/ABC" gives "ABC", "ABC" stays whole, and "X/A/B" gives "A/B", as only the first slash
    // splits.
    const std::size_t slash = entry.find(L'/');
    return slash == std::wstring::npos ? entry : entry.substr(slash + 1);
}

ForeignWatchListRules::ForeignWatchListRules(WatchListMarketSource& source, ContractListSet& lists,
                                             int listNumber)
    : source_(source), lists_(lists), listNumber_(listNumber) {}

void ForeignWatchListRules::Init() {
    markets_.clear();
    std::vector<std::wstring> codes;
    if (source_.getMarkets(codes) == 0) markets_ = std::move(codes);
    // -1 means no market, which makes RefreshContractList return without a query.
    market_ = markets_.empty() ? -1 : 0;
    if (const ContractList* list = lists_.getList(listNumber_)) {
        for (const std::wstring& entry : list->codes()) {
            chosen_.push_back(entry);
            chosenCodes_.insert(WatchEntryCode(entry));
        }
    }
    // Must follow the loop above: the refresh leaves out the codes in chosenCodes_, so stored
    // entries would otherwise appear in both columns.
    if (market_ >= 0) RefreshContractList();
}

void ForeignWatchListRules::OnMarketChosen(int index) {
    if (index < 0 || index >= static_cast<int>(markets_.size())) return;
    market_ = index;
    RefreshContractList();
}

void ForeignWatchListRules::RefreshContractList() {
    if (market_ < 0) return;
    // Show All replaces the selected market with an empty one in the query, but a market must
    // still be selected to get this far.
    const std::wstring key =
        showAll_ ? std::wstring() : markets_[static_cast<std::size_t>(market_)];
    std::vector<std::pair<std::wstring, std::wstring>> futures;
    // Returns before anything is cleared, so a failing query keeps the left column and shown_ as
    // they were.
    if (source_.getFuturesOfMarket(key, futures) != 0) return;
    shown_.clear();
    left_.clear();
    for (const auto& [exchange, code] : futures) {
        // A case-sensitive match anywhere in the code, not in the exchange part: "BC" finds
        // "ABCD", "bc" doesn't.
        if (!filter_.empty() && code.find(filter_) == std::wstring::npos) continue;
        if (chosenCodes_.count(code) != 0) continue;
        const std::wstring entry = exchange + L"/" + code;
        left_.push_back(entry);
        shown_.insert(entry);
    }
}

void ForeignWatchListRules::AddSelected(const std::vector<int>& leftRows) {
    modified_ = true;
    // The rows are indexes into left_ as it stands now, so the erasing waits until all are read.
    // With A, B, C and rows 0 and 1, erasing A at once would make row 1 mean C.
    std::vector<std::wstring> added;
    for (int row : leftRows) {
        if (row < 0 || row >= static_cast<int>(left_.size())) continue;
        // The settings read back at most this many entries of a list: the rest would be lost.
        if (chosen_.size() >= static_cast<std::size_t>(kMaxWatchListCodes)) {
            // Told once, as the loop ends here. Rows already moved stay moved: with two places
            // left and five rows, the first two go over.
            ShowListFullMessage(BoundedList::WatchList);
            break;
        }
        const std::wstring& text = left_[static_cast<std::size_t>(row)];
        chosen_.push_back(text);
        chosenCodes_.insert(WatchEntryCode(text));
        added.push_back(text);
    }
    for (const std::wstring& text : added) {
        auto it = std::find(left_.begin(), left_.end(), text);
        if (it != left_.end()) left_.erase(it);
    }
}

void ForeignWatchListRules::RemoveSelected(const std::vector<int>& rightRows) {
    modified_ = true;
    // The texts are copied first, because erasing from chosen_ shifts the indexes that rightRows
    // refers to.
    std::vector<std::wstring> removed;
    for (int row : rightRows)
        if (row >= 0 && row < static_cast<int>(chosen_.size()))
            removed.push_back(chosen_[static_cast<std::size_t>(row)]);
    for (const std::wstring& text : removed) {
        auto it = std::find(chosen_.begin(), chosen_.end(), text);
        if (it != chosen_.end()) chosen_.erase(it);
        auto code = chosenCodes_.find(WatchEntryCode(text));
        // Erasing by iterator takes out a single copy. Erasing by key would drop every equal code,
        // although an entry with the same code from another exchange may still be chosen.
        if (code != chosenCodes_.end()) chosenCodes_.erase(code);
    }
    // Only entries listed by the last refresh go back, so those outside the current market or
    // filter stay off the left. They are appended at the end; the next refresh restores the
    // source's order.
    for (const std::wstring& text : removed)
        if (shown_.count(text) != 0) left_.push_back(text);
}

void ForeignWatchListRules::RemoveAll() {
    modified_ = true;
    // Has to run before chosen_ is cleared, since it reads the entries from there.
    for (const std::wstring& text : chosen_)
        if (shown_.count(text) != 0) left_.push_back(text);
    chosen_.clear();
    chosenCodes_.clear();
}

int ForeignWatchListRules::Close() {
    // The flag records that a move was asked for, not a difference: adding an entry and removing
    // it again still rewrites the list.
    if (!modified_) return kIdCancel;
    if (ContractList* list = lists_.getList(listNumber_)) {
        list->clear();
        for (const std::wstring& entry : chosen_) list->push_back(entry);
    }
    return kIdOk;
}

}  // namespace dorvane::vexa::frontend
