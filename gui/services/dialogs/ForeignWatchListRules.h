#pragma once
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/include/IAgent.h"

// The foreign watch-list editor's rules: the futures of one foreign market on the left, the
// entries ("EXCH/CODE") of the list being edited on the right, moves between them, and the
// result written back into the user's in-memory list on Close.
namespace dorvane::vexa::frontend {

class ContractListSet;

// What the editor reads of the agent.
class WatchListMarketSource {
public:
    virtual ~WatchListMarketSource() = default;
    // The foreign markets with futures, in the agent's order.
    virtual int getMarkets(std::vector<std::wstring>& codes) = 0;
    // (exchange code, contract code) of each futures contract of `market`.
    virtual int getFuturesOfMarket(const std::wstring& market,
                                   std::vector<std::pair<std::wstring, std::wstring>>& out) = 0;
};

class ApiWatchListMarketSource final : public WatchListMarketSource {
public:
    using AgentGetter = std::function<qmx::ZqSharedPtrT<api::IAgent>()>;
    explicit ApiWatchListMarketSource(AgentGetter agent) : agent_(std::move(agent)) {}
    int getMarkets(std::vector<std::wstring>& codes) override;
    int getFuturesOfMarket(const std::wstring& market,
                           std::vector<std::pair<std::wstring, std::wstring>>& out) override;

private:
    AgentGetter agent_;
};

// The contract code of an entry: the text after the first "/", or the whole entry.
std::wstring WatchEntryCode(const std::wstring& entry);

class ForeignWatchListRules {
public:
    // `lists` is the user's foreign watch lists; `listNumber` 1 to 5.
    ForeignWatchListRules(WatchListMarketSource& source, ContractListSet& lists, int listNumber);

    // Markets, the stored entries and the first refresh.
    void Init();
    // The market combo's choice or the "Show All" box changed.
    void OnMarketChosen(int index);
    void SetShowAll(bool showAll) { showAll_ = showAll; }
    void SetFilter(const std::wstring& filter) { filter_ = filter; }
    void RefreshContractList();

    // Left rows (ascending indexes) to the right list; stops at the list's limit, telling the
    // user.
    void AddSelected(const std::vector<int>& leftRows);
    void RemoveSelected(const std::vector<int>& rightRows);
    void RemoveAll();
    // Writes the entries back when something was moved; kIdOk then, else kIdCancel.
    int Close();

    int ListNumber() const { return listNumber_; }
    const std::vector<std::wstring>& Markets() const { return markets_; }
    int SelectedMarket() const { return market_; }
    const std::vector<std::wstring>& LeftRows() const { return left_; }
    const std::vector<std::wstring>& Chosen() const { return chosen_; }
    bool Modified() const { return modified_; }

private:
    WatchListMarketSource& source_;
    ContractListSet& lists_;
    int listNumber_;
    std::vector<std::wstring> markets_;
    int market_ = -1;
    bool showAll_ = false;
    std::wstring filter_;
    std::unordered_set<std::wstring> shown_;
    std::vector<std::wstring> left_;
    std::vector<std::wstring> chosen_;
    std::unordered_multiset<std::wstring> chosenCodes_;
    bool modified_ = false;
};

}  // namespace dorvane::vexa::frontend
