/*
 * Keeps the two sides of the local watch-list editor as plain vectors of codes. Refresh fetches
 * candidates, BuildLeftRows reduces them to the left rows, and the moves shift codes between left_
 * and chosen_. chosenSet_ mirrors chosen_ for quick lookup, so the two must change together.
 */
#include "gui/services/dialogs/ContractLocalListRules.h"

#include <algorithm>

namespace dorvane::vexa::frontend {

ContractLocalListRules::ContractLocalListRules(LocalContractSource& source,
                                               std::vector<std::wstring> stored,
                                               std::size_t capacity)
    : source_(source), capacity_(capacity), chosen_(std::move(stored)) {
    chosenSet_.insert(chosen_.begin(), chosen_.end());
}

void ContractLocalListRules::Refresh(const std::wstring& product, int year, int month, wchar_t kind,
                                     bool showAll) {
    std::vector<std::wstring> codes;
    const bool ok = showAll ? source_.queryLocalContracts(0, 0, L'U', {}, codes)
                            : source_.queryLocalContracts(year, month, kind, product, codes);
    // The old rows go even when the query failed, which leaves the left side empty.
    candidates_.clear();
    querySet_.clear();
    left_.clear();
    if (ok) {
        if (showAll) candidates_ = {kIndexCandidates[0], kIndexCandidates[1]};
        candidates_.insert(candidates_.end(), codes.begin(), codes.end());
        querySet_.insert(candidates_.begin(), candidates_.end());
    }
    BuildLeftRows();
}

// The filter is a case-sensitive substring and an empty one matches every code. With "HSI",
// HSI_INDEX stays and HHI_INDEX drops out.
void ContractLocalListRules::BuildLeftRows() {
    left_.clear();
    for (const std::wstring& code : candidates_)
        if (code.find(filter_) != std::wstring::npos && chosenSet_.count(code) == 0)
            left_.push_back(code);
}

void ContractLocalListRules::ApplyFilter(const std::wstring& filter) {
    filter_ = filter;
    BuildLeftRows();
}

void ContractLocalListRules::Add(const std::vector<int>& leftRows) {
    modified_ = true;
    std::vector<std::wstring> added;
    for (int row : leftRows) {
        if (row < 0 || row >= static_cast<int>(left_.size())) continue;
        if (chosen_.size() >= capacity_) {
            // The settings keep no more than this; the rest stays on the left.
            if (onFull) onFull();
            break;
        }
        const std::wstring& code = left_[static_cast<std::size_t>(row)];
        chosen_.push_back(code);
        chosenSet_.insert(code);
        added.push_back(code);
    }
    // Erasing waits until the loop is done because the row numbers refer to left_ as it was shown:
    // with rows 0 and 1, erasing 0 at once would make 1 mean the former row 2.
    for (const std::wstring& code : added) {
        const auto it = std::find(left_.begin(), left_.end(), code);
        if (it != left_.end()) left_.erase(it);
    }
}

// A code outside the current query does not appear on the left. The others go to the end until
// BuildLeftRows restores candidate order.
void ContractLocalListRules::AppendReturned(const std::vector<std::wstring>& codes) {
    for (const std::wstring& code : codes)
        if (querySet_.count(code) != 0) left_.push_back(code);
}

void ContractLocalListRules::Remove(const std::vector<int>& rightRows) {
    modified_ = true;
    std::vector<std::wstring> removed;
    for (int row : rightRows)
        if (row >= 0 && row < static_cast<int>(chosen_.size()))
            removed.push_back(chosen_[static_cast<std::size_t>(row)]);
    // Rows were turned into codes first, since each erase shifts the rows behind it.
    for (const std::wstring& code : removed) {
        const auto it = std::find(chosen_.begin(), chosen_.end(), code);
        if (it != chosen_.end()) chosen_.erase(it);
        chosenSet_.erase(code);
    }
    AppendReturned(removed);
}

void ContractLocalListRules::RemoveAll() {
    modified_ = true;
    // Has to precede the clear, as it reads chosen_ itself.
    AppendReturned(chosen_);
    chosen_.clear();
    chosenSet_.clear();
}

std::wstring ContractLocalListRules::InfoLine(int leftRow) const {
    if (leftRow < 0 || leftRow >= static_cast<int>(left_.size())) return {};
    const std::wstring& code = left_[static_cast<std::size_t>(leftRow)];
    std::wstring name = source_.displayName(code);
    return name.empty() ? code : name;
}

}  // namespace dorvane::vexa::frontend
