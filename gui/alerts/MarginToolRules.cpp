/*
 * Holds the logic behind the margin table and the margin calculator, apart from their windows. The
 * table half has no state: it asks the agent for contracts and turns them, and the typed quantity,
 * into text. The calculator half keeps position lines and the set of accounts already imported.
 * Typed input is checked first, then changes a line; imported positions are merged in; Calculate
 * sends the lines to the agent, whose answer arrives later as an event at the window.
 */
#include "gui/alerts/MarginToolRules.h"

#include <cmath>
#include <cwctype>

#include "gui/common/NumberText.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

namespace {

std::wstring Trimmed(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// An absent value is passed on as empty, leaving its text to the formatter.
std::wstring ValueText(const api::OptionalValue<double>& value) {
    return FormatOptionalDouble(value.HasValue() ? OptionalDouble(value.value) : std::nullopt,
                                true);
}

}  // namespace

// ---- margin table

const std::vector<std::wstring>& MarginTableProducts() {
    // Built on the first call and kept for the rest of the program, so callers may hold the
    // reference.
    static const std::vector<std::wstring> products = {L"HSI", L"MHI", L"HHI",
                                                       L"MCH", L"HTI", L"MCA"};
    return products;
}

ContractRowList QueryLocalContracts(api::IAgent& agent, int year, int month, wchar_t type,
                                    const std::wstring& product) {
    ContractRowList rows;
    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>> list;
    if (agent.queryLocalContracts(year, month, type, product.c_str(), L"", std::addressof(list)) !=
            0 ||
        !list)
        return rows;
    // The holder is declared inside the loop, so each entry starts empty and an item that fails
    // cannot repeat the one before. Items that fail or come back null are left out, so the result
    // may be shorter than the agent's count.
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        if (list->item(i, std::addressof(contract)) == 0 && contract) rows.push_back(contract);
    }
    return rows;
}

// Asks once per product and joins the answers in the products' order. A product whose query fails
// adds no rows and does not stop the others.
ContractRowList InitialMarginTableRows(api::IAgent& agent, int year, int month) {
    ContractRowList rows;
    for (const std::wstring& product : MarginTableProducts()) {
        ContractRowList some = QueryLocalContracts(agent, year, month, L'F', product);
        rows.insert(rows.end(), some.begin(), some.end());
    }
    return rows;
}

// Calls win when both flags are set.
wchar_t MarginTableType(bool calls, bool puts) {
    if (calls) return L'C';
    if (puts) return L'P';
    return L'F';
}

std::wstring MarginTableCellText(const api::IContract& contract, int column) {
    switch (column) {
        case 0: {
            const api::OptionalText code = contract.getCode();
            return code.HasValue() && code.value != nullptr ? code.value : L"";
        }
        case 1:
            return ValueText(contract.getValueA());
        case 2:
            return ValueText(contract.getValueB());
        case 3:
            return ValueText(contract.getMarginValue());
        default:
            return {};
    }
}

// Zero stands, as does anything up to 100. So "abc" and "-3" become "1", "250" becomes "100", and
// "0" or "100" gives nothing back, which tells the caller to leave the edit alone.
std::optional<std::wstring> NormalizeTableQuantity(const std::wstring& text) {
    const OptionalInt quantity = ParseOptionalInt(text);
    if (!quantity || *quantity < 0) return std::wstring(L"1");
    if (*quantity > kMaxTableQuantity) return FormatInt(kMaxTableQuantity);
    return std::nullopt;
}

std::optional<std::wstring> TotalMarginText(const api::IContract& contract,
                                            const std::wstring& quantityText) {
    const OptionalInt quantity = ParseOptionalInt(quantityText);
    if (!quantity) return std::nullopt;
    const api::OptionalValue<double> margin = contract.getMarginValue();
    const double each = margin.HasValue() ? margin.value : 0.0;
    // The product is taken in double, so a large quantity cannot overflow an int. Quantity 3 at a
    // margin of 12500 gives 37500.
    return FormatOptionalDouble(static_cast<double>(*quantity) * each, true);
}

// ---- margin calculator

bool MarginCalculatorRules::ApplyLineChange(const std::wstring& code, bool buy, int signedQuantity,
                                            int& row) {
    // Row -1 also accompanies a refusal, so the caller has to test the returned bool before
    // reading the row.
    row = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        PositionLine& line = *lines_[i];
        if (line.code != code) continue;
        int& field = buy ? line.longQuantity : line.shortQuantity;
        // Tested before the write, so a refused change leaves the line as it was. With 5 long,
        // reducing by 3 leaves 2, and reducing by 3 again would give -1 and is refused. A line
        // brought down to 0 and 0 stays in the list.
        if (field + signedQuantity < 0) return false;
        field += signedQuantity;
        row = static_cast<int>(i);
        return true;
    }
    if (signedQuantity < 0) return false;
    auto line = std::make_shared<PositionLine>();
    line->code = code;
    (buy ? line->longQuantity : line->shortQuantity) = signedQuantity;
    lines_.push_back(std::move(line));
    return true;
}

// Adds to both sides at once: a line of 2 long and 0 short merged with 3 and 1 becomes 5 and 1.
void MarginCalculatorRules::MergePosition(const std::wstring& code, int longQuantity,
                                          int shortQuantity) {
    for (const auto& line : lines_) {
        if (line->code != code) continue;
        line->longQuantity += longQuantity;
        line->shortQuantity += shortQuantity;
        return;
    }
    lines_.push_back(
        std::make_shared<PositionLine>(PositionLine{code, longQuantity, shortQuantity}));
}

// Forgetting the imported accounts lets the same account be imported again into the empty list.
void MarginCalculatorRules::Reset() {
    lines_.clear();
    imported_.clear();
}

int MarginCalculatorRules::CheckLineInput(api::IAgent& agent, const std::wstring& codeText,
                                          const std::wstring& quantityText, std::wstring& code,
                                          int& quantity) const {
    // The trimmed code is written out even when a later check refuses; the quantity is written
    // only on success.
    code = Trimmed(codeText);
    if (code.empty()) return kTextEnterContract;
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (agent.getContract(code.c_str(), std::addressof(contract)) != 0 || !contract)
        return kTextUnknownContract;
    const api::OptionalValue<bool> local = contract->getIsLocal();
    // A contract that does not say whether it is local is treated as foreign.
    if (!local.HasValue() || !local.value) return kTextNoForeignFutures;
    const OptionalInt parsed = ParseOptionalInt(Trimmed(quantityText));
    if (!parsed || *parsed <= 0) return kTextEnterQuantity;
    quantity = *parsed;
    return 0;
}

int MarginCalculatorRules::CheckImportAccount(api::IAgent& agent, const std::wstring& accountText,
                                              std::wstring& account) {
    account = Trimmed(accountText);
    if (account.empty()) return kTextEnterAccount;
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (agent.getAccount(account.c_str(), std::addressof(found)) != 0 || !found)
        return kTextUnknownAccount;
    const api::OptionalValue<std::uint8_t> local = found->isLocal();
    // A foreign account, or one without the local mark, gets the same message as an unknown one.
    if (!local.HasValue() || local.value == 0) return kTextUnknownAccount;
    return 0;
}

bool MarginCalculatorRules::Calculate(api::IAgent& agent) const {
    if (lines_.empty()) return false;
    qmx::ZqSharedPtrT<api::IPositionEvalParamList> list;
    if (agent.createPositionEvalParamList(std::addressof(list)) != 0 || !list) return false;
    // Flat lines need no margin.
    for (const auto& line : lines_)
        if (line->longQuantity != line->shortQuantity)
            list->addPosition(line->code.c_str(), line->longQuantity, line->shortQuantity);
    // The tag comes back with the answer, which is how the window knows the result as its own. If
    // every line is flat, the list goes out empty and the result is still true.
    agent.evaluatePosition(list, kMarginCalculatorTag);
    return true;
}

std::wstring MarginCalculatorRules::CellText(int row, int column) const {
    if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return {};
    const PositionLine& line = *lines_[static_cast<std::size_t>(row)];
    switch (column) {
        case 0:
            return line.code;
        case 1:
            return FormatInt(line.longQuantity);
        case 2:
            return FormatInt(line.shortQuantity);
        case 3:
            return FormatInt(line.net());
        default:
            return {};
    }
}

std::wstring MarginResultText(double margin) {
    // Kept as the desk knows it: whole dollars, cut rather than rounded.
    const double whole = std::trunc(margin);
    // The cut comes before formatting, so the formatter has no fraction left to round up: 1234.99
    // shows as "$ 1,234".
    return L"$ " + FormatGrouped(whole, 0);
}

// Has no upper limit, unlike the table's quantity. Zero stands while typing, though CheckLineInput
// refuses it on Add or Reduce.
std::optional<std::wstring> NormalizeCalculatorQuantity(const std::wstring& text) {
    const OptionalInt quantity = ParseOptionalInt(Trimmed(text));
    if (!quantity || *quantity < 0) return std::wstring(L"1");
    return std::nullopt;
}

}  // namespace dorvane::vexa::frontend
