/*
 * Looks an order status code up in a fixed table and loads the localized string of the matching
 * row, falling back to the code itself.
 */
#include "gui/common/OrderStatusText.h"

#include <cwctype>
#include <string_view>

#include "gui/common/LocalizedText.h"
#include "gui/common/TextCase.h"

namespace dorvane::vexa::frontend {
namespace {

struct StatusRow {
    std::wstring_view code;
    int textId;
};
// The scan stops at the first match, so codes must stay unique, and each id is passed to
// LoadLocalizedString.
constexpr StatusRow kStatuses[] = {
    {L"OS", 5300}, {L"PA", 5301}, {L"OP", 5302}, {L"DN", 5303}, {L"RJ", 5304},
    {L"WD", 5305}, {L"SO", 5306}, {L"PW", 5307}, {L"OR", 5308}, {L"PE", 5309},
    {L"PD", 5310}, {L"PR", 5311}, {L"RD", 5312}, {L"RP", 5313},
};

}  // namespace

bool OrderStatusTextId(const std::wstring& code, std::wstring& text) {
    for (const StatusRow& row : kStatuses)
        if (EqualsIgnoringCase(code, row.code)) {
            text = LoadLocalizedString(row.textId);
            return true;
        }
    text = code;
    return false;
}

}  // namespace dorvane::vexa::frontend
