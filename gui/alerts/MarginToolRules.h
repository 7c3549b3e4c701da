#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/IContract.h"
#include "gui/controls/UIMetrics.h"

// The rules of the margin table and the margin calculator without their windows: which local
// contracts the table lists, its cells, quantity and total margin; the calculator's position
// lines, its checks, the list it sends and the answer's text. GUI thread only.
namespace dorvane::vexa::frontend {

// ---- margin table

inline constexpr int kTextMarginTableTitle = 5751;
inline constexpr int kTextStockProducts = 5235;
inline constexpr int kTextFirstMonth = 5223;  // "JAN"; 5234 "DEC"
inline constexpr int kMaxTableQuantity = 100;

using ContractRowList = std::vector<qmx::ZqSharedPtrT<api::IContract>>;

// The Code combo's products in order; "Stock" (5235) after them stands for the empty code.
const std::vector<std::wstring>& MarginTableProducts();

// The contracts the agent lists for one filter, in its order (empty when it fails).
ContractRowList QueryLocalContracts(api::IAgent& agent, int year, int month, wchar_t type,
                                    const std::wstring& product);
// The first rows: this month's futures of every product of the Code combo, "Stock" not asked.
ContractRowList InitialMarginTableRows(api::IAgent& agent, int year, int month);
// 'F' futures, else 'C' with "Call Options", else 'P' with "Put Options".
wchar_t MarginTableType(bool calls, bool puts);

// Code, settlement price, delta, margin ("0" for an absent value).
std::wstring MarginTableCellText(const api::IContract& contract, int column);
// The quantity text after a change: "1" for a text that is no number or negative, "100" above
// 100; nothing when it stands.
std::optional<std::wstring> NormalizeTableQuantity(const std::wstring& text);
// quantity × the contract's margin (absent counts 0); nothing when the quantity is no number.
std::optional<std::wstring> TotalMarginText(const api::IContract& contract,
                                            const std::wstring& quantityText);

// ---- margin calculator

inline constexpr std::int32_t kMarginCalculatorTag = 386;
inline constexpr int kTextMarginCalculatorTitle = 5760;
inline constexpr int kTextNoForeignFutures = 5765;
inline constexpr int kTextEnterContract = 5364;
inline constexpr int kTextUnknownContract = 5365;
inline constexpr int kTextEnterAccount = 5362;
inline constexpr int kTextUnknownAccount = 5363;
inline constexpr int kTextEnterQuantity = 5368;

struct PositionLine {
    std::wstring code;
    int longQuantity = 0;
    int shortQuantity = 0;
    int net() const { return longQuantity - shortQuantity; }
};

class MarginCalculatorRules {
public:
    using Lines = std::vector<std::shared_ptr<PositionLine>>;

    // Adds (a positive quantity) or reduces the buy or sell quantity of the line of `code`.
    // True with row -1 for a new line, or with the changed line's row; false (nothing changed)
    // when a quantity would fall below 0 or a reduction names no line.
    bool ApplyLineChange(const std::wstring& code, bool buy, int signedQuantity, int& row);
    // Imported quantities join the line of that code, or make a new one.
    void MergePosition(const std::wstring& code, int longQuantity, int shortQuantity);
    // Lines, result and imported accounts go; the inputs stay (the window's).
    void Reset();
    // True the first time since the last reset.
    bool MarkImported(const std::wstring& account) { return imported_.insert(account).second; }

    // The text id refusing Add or Reduce, or 0 with the code and quantity to use.
    int CheckLineInput(api::IAgent& agent, const std::wstring& codeText,
                       const std::wstring& quantityText, std::wstring& code, int& quantity) const;
    // The text id refusing Import (empty or unknown or foreign account), or 0 with the account.
    static int CheckImportAccount(api::IAgent& agent, const std::wstring& accountText,
                                  std::wstring& account);
    // Fills a new list with the lines that are not flat and sends it (tag 386); false when
    // there is no line (nothing sent).
    bool Calculate(api::IAgent& agent) const;

    const Lines& lines() const { return lines_; }
    std::wstring CellText(int row, int column) const;
    static ColorRef RowColour(int row) { return row % 2 == 1 ? 0xB3E4FF : 0xFFFFFF; }

private:
    Lines lines_;
    std::unordered_set<std::wstring> imported_;
};

// "$ " and the margin cut to a whole number with thousands separators ("$ 123,456").
std::wstring MarginResultText(double margin);
// The calculator's quantity after a change: "1" for a text that is no number or negative.
std::optional<std::wstring> NormalizeCalculatorQuantity(const std::wstring& text);

}  // namespace dorvane::vexa::frontend
