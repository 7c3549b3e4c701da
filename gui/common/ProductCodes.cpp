/*
 * Classifies product codes by exact, case-sensitive matches against fixed lists and prefixes, and
 * builds the name under which a contract is shown. The predicates keep no state;
 * BuildContractDisplayName uses one of them to choose the ending of a local future's name. It
 * takes the first branch that fits: no commodity, two months, local product, then the remaining
 * contracts by type. A contract it has no form for gives an empty text.
 */
#include "gui/common/ProductCodes.h"

#include <algorithm>
#include <iterator>

#include "gui/common/LocalizedText.h"

namespace dorvane::vexa::frontend {
namespace {

// The twelve month texts have consecutive ids from here: month 3 loads 5223 + 3 - 1 = 5225.
constexpr int kTextFirstMonth = 5223;
constexpr int kTextFutures = 5236;
constexpr int kTextCall = 5239;
constexpr int kTextPut = 5240;
constexpr int kTextShares = 5241;

constexpr std::wstring_view kListedProductCodes[] = {L"JY", L"JPU", L"MJY", L"MJYD",
                                                     L"MNQ", L"NQ", L"XB"};

template <std::size_t N>
bool EqualsAny(std::wstring_view code, const std::wstring_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

bool StartsWith(std::wstring_view code, std::wstring_view prefix) {
    // substr clamps to the code's length, so a code shorter than the prefix compares unequal
    // instead of throwing.
    return code.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsIndexCode(std::wstring_view code) {
    static constexpr std::wstring_view kCodes[] = {L"HHI_INDEX", L"HSI_INDEX", L"HTI_INDEX"};
    return EqualsAny(code, kCodes);
}

bool IsMiniIndexFuture(std::wstring_view code) {
    return StartsWith(code, L"MCH") || StartsWith(code, L"MHI");
}

bool IsIndexFutureCode(std::wstring_view code) {
    static constexpr std::wstring_view kPrefixes[] = {L"HHI", L"HSI", L"HTI", L"MCH", L"MHI"};
    // Only the first three characters count, so HSI_INDEX passes here as well as in IsIndexCode.
    return EqualsAny(code.substr(0, 3), kPrefixes);
}

bool IsIndexFutureCommodity(std::wstring_view code) {
    static constexpr std::wstring_view kCodes[] = {L"HHI", L"HSI", L"HTI"};
    // HHI, HSI and HTI must be the whole code, while the other four match as prefixes: HSI_INDEX
    // fails, MHI followed by anything passes.
    return EqualsAny(code, kCodes) || StartsWith(code, L"MCH") || StartsWith(code, L"MHI") ||
           StartsWith(code, L"VHS") || StartsWith(code, L"CUS");
}

bool IsListedProductCode(std::wstring_view code) { return EqualsAny(code, kListedProductCodes); }

bool IsCurrencyFutureCode(std::wstring_view code) {
    static constexpr std::wstring_view kCodes[] = {L"UCN", L"CAU", L"CEU", L"CJP", L"CUS"};
    return EqualsAny(code, kCodes);
}

std::wstring MonthText(int month) {
    if (month < 1 || month > 12) return {};
    return LoadLocalizedString(kTextFirstMonth + month - 1);
}

std::wstring BuildContractDisplayName(const ContractView& contract) {
    const std::wstring code = contract.getCode();
    auto commodity = contract.getCommodity();
    if (!commodity) return code;
    const std::optional<bool> local = commodity->isLocal();
    const bool isLocal = local && *local;
    const wchar_t type = contract.getType();
    const std::optional<std::uint8_t> second = contract.hasSecondMonth();
    const int language = GetLanguage();
    const std::wstring month = MonthText(contract.getMonth());
    const std::wstring year = std::to_wstring(contract.getYear());

    // Two-month contracts are settled before the local and type checks, so neither affects their
    // name.
    if (second && *second != 0)
        return code + L" - " + month + L"/" + MonthText(contract.getSecondMonth()) + L"-" +
               LoadLocalizedString(kTextFutures);

    if (isLocal) {
        if (type != L'F' && type != L'C' && type != L'P') return {};
        const std::optional<bool> stock = contract.isStockFuture();
        const std::wstring commodityCode = contract.getCommodityCode();
        // An unknown stock flag counts as no; CUS and MCA take the general form below even when it
        // is set.
        if (stock && *stock && commodityCode != L"CUS" && commodityCode != L"MCA") {
            std::wstring name = code;
            OptionalText own = contract.getName(language);
            if (own && !own->empty()) name += L" - " + *own;
            name += L" - " + month + L"-" + year;
            if (auto size = commodity->getContractSize()) name += L" - " + std::to_wstring(*size);
            return name + LoadLocalizedString(kTextShares);
        }
        std::wstring name = code;
        const std::optional<bool> weekly = contract.isWeekly();
        // Weekly contracts put the last three characters of the code before the month. The size
        // check keeps size() - 3 from wrapping around for a shorter code, which would make substr
        // throw; such a code is used whole.
        if (weekly && *weekly)
            name += L" - " + code.substr(code.size() < 3 ? 0 : code.size() - 3) + month;
        else
            name += L" - " + month;
        name += L" - " + year;
        if (type == L'F')
            name += L" - " + (IsIndexFutureCommodity(commodity->getCode())
                                  ? commodity->getName(language)
                                  : LoadLocalizedString(kTextFutures));
        else
            name += L" - " + LoadLocalizedString(type == L'C' ? kTextCall : kTextPut);
        return name;
    }

    if (type == L'F') {
        auto exchange = commodity->getExchange();
        if (!exchange) return {};
        if (exchange->getCode() == L"LME") return L"LME" + commodity->getCode();
        std::wstring name = commodity->getName(language);
        // The contract code stands in when the commodity has no name in this language.
        if (name.empty()) name = code;
        return name + L" - " + month + L"-" + year;
    }
    if (type == L'C' || type == L'P') {
        OptionalText own = contract.getName(language);
        return (own ? *own : std::wstring()) + L" - " + month + L" - " + year + L" - " +
               LoadLocalizedString(type == L'C' ? kTextCall : kTextPut);
    }
    return {};
}

}  // namespace dorvane::vexa::frontend
