#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// The local watch-list editor without its window: the candidates of the last query (the two
// index codes first under "Show All"), the left rows they leave after the filter and the chosen
// entries, the moves between the two sides, and what Close stores.
namespace dorvane::vexa::frontend {

inline constexpr int kTextLocalListTitle = 5426;  // "User Defined Market Data"
inline constexpr wchar_t kIndexCandidates[2][10] = {L"HSI_INDEX", L"HHI_INDEX"};

// The agent's local contracts as the editor asks for them.
class LocalContractSource {
public:
    virtual ~LocalContractSource() = default;
    // Codes of year, month, kind ('F', 'C', 'P'; 'U' with year and month 0: every local
    // contract) and product (empty: none of the index products); false when the query fails.
    virtual bool queryLocalContracts(int year, int month, wchar_t kind, const std::wstring& product,
                                     std::vector<std::wstring>& codes) = 0;
    // The contract's display name; empty for a code the agent does not know.
    virtual std::wstring displayName(const std::wstring& code) = 0;
};

class ContractLocalListRules {
public:
    // `stored` is the list being edited; at most `capacity` entries are kept.
    ContractLocalListRules(LocalContractSource& source, std::vector<std::wstring> stored,
                           std::size_t capacity);

    // A new query; the filter stays.
    void Refresh(const std::wstring& product, int year, int month, wchar_t kind, bool showAll);
    void ApplyFilter(const std::wstring& filter);
    // Selected rows in ascending order. Adding stops at the capacity and runs `onFull` once.
    void Add(const std::vector<int>& leftRows);
    void Remove(const std::vector<int>& rightRows);
    void RemoveAll();
    // The information line of a left row: the display name, else the code.
    std::wstring InfoLine(int leftRow) const;

    const std::vector<std::wstring>& LeftRows() const { return left_; }
    const std::vector<std::wstring>& Chosen() const { return chosen_; }
    // True once Add, Remove or Remove All ran: Close then stores the chosen entries.
    bool Modified() const { return modified_; }
    std::function<void()> onFull;

private:
    void BuildLeftRows();
    void AppendReturned(const std::vector<std::wstring>& codes);

    LocalContractSource& source_;
    std::size_t capacity_;
    std::vector<std::wstring> candidates_;
    std::unordered_set<std::wstring> querySet_;
    std::vector<std::wstring> left_;
    std::vector<std::wstring> chosen_;
    std::unordered_set<std::wstring> chosenSet_;
    std::wstring filter_;
    bool modified_ = false;
};

}  // namespace dorvane::vexa::frontend
