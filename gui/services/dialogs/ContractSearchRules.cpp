/*
 * Keeps the state behind a two-page contract picker: queries go out to the PickerSource, the
 * results land in one row list per page, and one selected index per page points into that list.
 * Combo indexes go in through setLocalChoice and come out again as product code, month and year
 * when filter builds its query. Selecting a row only records its index; ok looks that index up on
 * the current page and keeps the contract it finds. Replacing a page's rows resets its index, so
 * an index never refers to an older list.
 */
#include "gui/services/dialogs/ContractSearchRules.h"

#include "gui/common/LocalizedText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "platform/SystemTime.h"

namespace dorvane::vexa::frontend {

const std::array<ProductChoice, kProductChoiceCount>& ProductChoices() {
    // The position here is the combo index: productTexts lists the entries in this order and
    // productCode reads the code at the chosen index. Moving an entry moves both together, but the
    // count must stay kProductChoiceCount, which setLocalChoice uses as its bound.
    static const std::array<ProductChoice, kProductChoiceCount> choices{{
        {L"HSI", 0, L"HSI"},
        {L"MHI", 0, L"MHI"},
        {L"HHI", 0, L"HHI"},
        {L"MCH", 0, L"MCH"},
        {L"HTI", 0, L"HTI"},
        {L"CUS", 0, L"CUS"},
        {L"Stock", info_text::kProductStock, L""},
    }};
    return choices;
}

std::wstring ProductChoiceText(const ProductChoice& choice) {
    return choice.textId != 0 ? LoadLocalizedStringInto(choice.textId, choice.text)
                              : std::wstring(choice.text);
}

ContractSearchRules::ContractSearchRules(PickerSource& source, bool showForeign)
    : source_(source), showForeign_(showForeign) {
    const ::vexa::platform::SYSTEMTIME today = ::vexa::platform::GetLocalTime();
    currentYear_ = today.wYear;
    // A month outside 1 to 12 falls back to January, so the index below is always a valid combo
    // position; May (5) gives index 4.
    initialMonth_ = today.wMonth >= 1 && today.wMonth <= 12 ? today.wMonth : 1;
    monthIndex_ = initialMonth_ - 1;
    if (showForeign_) {
        std::vector<std::wstring> markets;
        if (source_.getForeignMarkets(markets) == 0) markets_ = std::move(markets);
        // Loads the first market's futures at once, so the Foreign page has rows before the user
        // picks a market. After a failing query markets_ is empty and no futures are asked for.
        if (!markets_.empty()) marketChanged(0);
    }
}

std::vector<std::wstring> ContractSearchRules::productTexts() const {
    std::vector<std::wstring> texts;
    for (const ProductChoice& choice : ProductChoices()) texts.push_back(ProductChoiceText(choice));
    return texts;
}

std::vector<std::wstring> ContractSearchRules::monthTexts() const {
    std::vector<std::wstring> texts;
    for (int month = 1; month <= 12; ++month) texts.push_back(MonthText(month));
    return texts;
}

std::vector<std::wstring> ContractSearchRules::yearTexts() const {
    return {std::to_wstring(currentYear_), std::to_wstring(currentYear_ + 1)};
}

void ContractSearchRules::setLocalChoice(int productIndex, int monthIndex, int yearIndex,
                                         wchar_t type) {
    // An index out of range, such as the -1 of a combo without a selection, keeps the previous
    // choice. The type differs: anything but 'C' or 'P' becomes 'F'.
    if (productIndex >= 0 && productIndex < kProductChoiceCount) productIndex_ = productIndex;
    if (monthIndex >= 0 && monthIndex < 12) monthIndex_ = monthIndex;
    if (yearIndex == 0 || yearIndex == 1) yearIndex_ = yearIndex;
    type_ = type == L'C' || type == L'P' ? type : L'F';
}

std::wstring ContractSearchRules::productCode() const {
    return ProductChoices()[static_cast<std::size_t>(productIndex_)].code;
}

int ContractSearchRules::month() const {
    return monthIndex_ + 1;
}

int ContractSearchRules::year() const {
    return currentYear_ + yearIndex_;
}

void ContractSearchRules::setLocalRows(ContractRows rows) {
    localRows_ = std::move(rows);
    localSelected_ = -1;
}

void ContractSearchRules::filter() {
    if (page_ != PickerPage::Local) return;
    // Emptied before the query, so a failure leaves no rows that belong to earlier choices.
    // marketChanged does the reverse and keeps its rows on failure.
    setLocalRows({});
    ContractRows found;
    if (source_.queryLocalContracts(year(), month(), type_, productCode(), L"", found) == 0)
        setLocalRows(std::move(found));
}

void ContractSearchRules::showAll() {
    setLocalRows({});
    ContractRows found;
    // 'U' is passed only here, since setLocalChoice lets through just 'F', 'C' and 'P'. The combo
    // choices play no part and stay as they are.
    if (source_.queryLocalContracts(0, 0, L'U', L"", L"", found) == 0)
        setLocalRows(std::move(found));
}

void ContractSearchRules::marketChanged(int marketIndex) {
    if (!showForeign_ || marketIndex < 0 || marketIndex >= static_cast<int>(markets_.size()))
        return;
    ContractRows found;
    if (source_.getFuturesOfMarket(markets_[static_cast<std::size_t>(marketIndex)], found) != 0)
        return;
    // Reached only after a successful query. Rows and selection change together, as the old index
    // would point at an unrelated contract in the new list.
    foreignRows_ = std::move(found);
    foreignSelected_ = -1;
}

int ContractSearchRules::rowCount(PickerPage page) const {
    return static_cast<int>(rows(page).size());
}

std::shared_ptr<const ContractView> ContractSearchRules::rowContract(PickerPage page,
                                                                     int row) const {
    const ContractRows& list = rows(page);
    if (row < 0 || row >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(row)];
}

std::wstring ContractSearchRules::rowText(PickerPage page, int row) const {
    const auto contract = rowContract(page, row);
    if (!contract) return {};
    return page == PickerPage::Local ? contract->getCode() : L"/" + contract->getCode();
}

std::wstring ContractSearchRules::rowDisplayName(PickerPage page, int row) const {
    const auto contract = rowContract(page, row);
    return contract ? BuildContractDisplayName(*contract) : std::wstring();
}

void ContractSearchRules::setSelectedRow(PickerPage page, int row) {
    // With three rows, 0 to 2 are kept, while 3 or -1 is stored as -1, for which rowContract
    // returns nullptr.
    const int value = row >= 0 && row < rowCount(page) ? row : -1;
    (page == PickerPage::Local ? localSelected_ : foreignSelected_) = value;
}

// selection_ shares ownership of the contract, so the result stays valid when the row lists are
// replaced later.
int ContractSearchRules::ok() {
    if (page_ == PickerPage::Local) {
        if (auto contract = rowContract(PickerPage::Local, localSelected_)) selection_ = contract;
    } else if (showForeign_) {
        if (auto contract = rowContract(PickerPage::Foreign, foreignSelected_))
            selection_ = contract;
    }
    return selection_ ? kIdOk : kIdCancel;
}

}  // namespace dorvane::vexa::frontend
