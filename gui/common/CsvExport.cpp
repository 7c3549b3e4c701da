/*
 * Writes order and position lists to CSV files whose text cells can neither shift the columns nor
 * run as formulas. An export asks the dialog for a path, the writer checks the column count and
 * opens a CsvFile, then a header and one line per row follow; a cancelled dialog creates nothing.
 * Positions are copied as the texts the list shows, while orders are rebuilt from their fields by
 * column kind. A failed line does not stop the later ones, but it makes the writer return false.
 */
#include "gui/common/CsvExport.h"

#include <fcntl.h>
#include <unistd.h>

#include "gui/common/LocalizedText.h"
#include "gui/common/OrderStatusText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr int kTextSaveError = 5889;
// Each count must not exceed the length of the column table it is passed with, or the writer
// refuses before creating a file.
constexpr int kPositionColumnCount = 8;
constexpr int kLocalOrderColumnCount = 17;
constexpr int kForeignOrderColumnCount = 15;

// Loops because write may take only part of the data: if 60 of 100 bytes are accepted, the next
// pass sends the other 40. An interrupted call is repeated; other errors and a zero return give
// up, leaving what was already written.
bool WriteAllBytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// A number as the lists write it: an optional sign, digits either plain or grouped by ","
// in threes, and optional decimals after ".". A spreadsheet reads every such text as a number,
// and no text outside this shape is let through unmarked ("-inf", "-0x1A" and "-1,23" would be
// evaluated as formulas).
bool IsFormattedNumber(std::wstring_view value) {
    std::size_t at = 0;
    if (at < value.size() && (value[at] == L'-' || value[at] == L'+')) ++at;
    const std::size_t start = at;
    while (at < value.size() && IsDigit(value[at])) ++at;
    const std::size_t lead = at - start;
    if (lead == 0) return false;
    // Once a comma appears, the leading group may hold one to three digits and each later group
    // exactly three: "-1,234" passes, while "1234,567" is refused with lead 4.
    if (at < value.size() && value[at] == L',') {
        if (lead > 3) return false;
        while (at < value.size() && value[at] == L',') {
            std::size_t digits = 0;
            for (++at; at < value.size() && IsDigit(value[at]); ++at) ++digits;
            if (digits != 3) return false;
        }
    }
    if (at < value.size() && value[at] == L'.') {
        const std::size_t fraction = ++at;
        while (at < value.size() && IsDigit(value[at])) ++at;
        // A point needs a digit after it, so "5." is refused, just as ".5" is refused above for
        // having no leading digit.
        if (at == fraction) return false;
    }
    // The scan must reach the end: "-5+A1" starts as a number but stops at the second sign, so it
    // still counts as a formula.
    return at == value.size();
}

bool LooksLikeFormula(std::wstring_view value) {
    if (value.empty()) return false;
    wchar_t first = value.front();
    if (first != L'=' && first != L'+' && first != L'-' && first != L'@' && first != L'\t' &&
        first != L'\r')
        return false;
    // A signed number ("-5.5", "+3", "-1,234") is data, not a formula.
    return !IsFormattedNumber(value);
}

std::wstring Quote(std::wstring_view value) {
    std::wstring out = L"\"";
    for (wchar_t c : value) {
        // Doubles an inner quote by writing it once here and again below: a"b becomes "a""b".
        if (c == L'"') out += L'"';
        out += c;
    }
    return out + L"\"";
}

std::wstring Neutralise(std::wstring_view value) {
    return LooksLikeFormula(value) ? L"'" + std::wstring(value) : std::wstring(value);
}

std::wstring TextOrEmpty(const OptionalText& text) {
    return text ? *text : std::wstring();
}

// The order's fields by column kind, as the order files write them.
std::wstring OrderField(const AccountDirectory& accounts, const OrderView& order, int kind) {
    switch (kind) {
        case kKindMarker: {
            auto session = order.getSession();
            // A missing session is written like a non-zero one, as T1.
            return session && *session == 0 ? L"T" : L"T1";
        }
        case kKindContract:
            return CsvField(TextOrEmpty(order.getContractCode()));
        case kKindExecutedPrice:
            return FormatOptionalDouble(order.getExecutedPrice(), false);
        case kKindOrderPrice:
            return FormatOptionalDouble(order.getPrice(), false);
        case kKindBidQuantity:
        case kKindAskQuantity: {
            auto side = order.getSide();
            auto quantity = order.getQuantity();
            // Side 1 puts the quantity in the bid column and side 0 in the ask column. The
            // opposite column stays empty, and both do when the side or the quantity is missing.
            const int wanted = kind == kKindBidQuantity ? 1 : 0;
            return side && *side == wanted && quantity ? std::to_wstring(*quantity) : L"";
        }
        case kKindAccount:
            return CsvField(TextOrEmpty(order.getAccountId()));
        case kKindClientName: {
            OptionalText id = order.getAccountId();
            // A missing id skips the directory lookup, and an id without an account gives an empty
            // field.
            auto account = id ? accounts.getAccount(*id) : nullptr;
            return CsvField(account ? TextOrEmpty(account->getName()) : L"");
        }
        case kKindStatus: {
            std::wstring text;
            OrderStatusTextId(TextOrEmpty(order.getStatus()), text);
            return CsvField(text);
        }
        case kKindInputer:
            return CsvField(TextOrEmpty(order.getInputer()));
        case kKindWithdrawnBy:
            return CsvField(TextOrEmpty(order.getWithdrawnBy()));
        case kKindOrderTime:
            // Quoted even when empty, so a missing time appears as a pair of quotes.
            return CsvQuotedField(TextOrEmpty(order.getOrderTime()));
        case kKindExecutedTime:
            return CsvQuotedField(TextOrEmpty(order.getExecutedTime()));
        case kKindOrderNo:
            return CsvField(TextOrEmpty(order.getOrderNo()));
        case kKindReferenceNo:
            return CsvField(TextOrEmpty(order.getReferenceNo()));
        case kKindOrderType: {
            auto type = order.getOrderType();
            if (!type) return L"";
            OptionalText name = order.getOrderTypeName(GetLanguage());
            // Without a name the type's number is written; a negative one gets no apostrophe,
            // since a signed number is not taken for a formula.
            return CsvField(name ? *name : std::to_wstring(*type));
        }
        case kKindMessage:
            return CsvQuotedField(TextOrEmpty(order.getMessage()));
        default:
            // An unknown kind still fills its place with an empty field, so later columns stay
            // aligned.
            return L"";
    }
}

bool WriteOrderCsv(const AccountDirectory& accounts, const std::wstring& path, int columnCount,
                   std::span<const ListColumnDef> columns, const OrderList& orders) {
    // Tested before the file is opened, so a bad count cannot truncate an existing file. It also
    // meets the precondition of first(), which needs a count within the span.
    if (columnCount < 0 || static_cast<std::size_t>(columnCount) > columns.size()) return false;
    columns = columns.first(static_cast<std::size_t>(columnCount));
    CsvFile file;
    if (!file.Open(path)) return false;
    std::wstring header;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) header += L',';
        header += columns[i].kind == kKindMarker ? std::wstring(L"T_1")
                                                 : CsvField(LoadLocalizedString(columns[i].textId));
    }
    bool ok = file.WriteLine(header);
    for (const auto& order : orders) {
        std::wstring line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) line += L',';
            line += OrderField(accounts, *order, columns[i].kind);
        }
        // WriteLine stands left of && so that it runs even after an earlier failure; swapped, one
        // failed line would suppress all later ones.
        ok = file.WriteLine(line) && ok;
    }
    file.Close();
    return ok;
}

}  // namespace

CsvFile::~CsvFile() {
    Close();
}

bool CsvFile::Open(const std::wstring& path) {
    Close();
    fd_ = ::open(::vexa::platform::WideToUtf8(path).c_str(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        ShowConfirmDialog(LoadLocalizedString(kTextSaveError));
        return false;
    }
    static constexpr char kBom[] = {'\xEF', '\xBB', '\xBF'};
    return WriteAllBytes(fd_, kBom, sizeof kBom);
}

bool CsvFile::WriteLine(std::wstring_view text) {
    if (fd_ < 0) return false;
    std::string bytes = ::vexa::platform::WideToUtf8(text);
    bytes += "\r\n";
    return WriteAllBytes(fd_, bytes.data(), bytes.size());
}

void CsvFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Resetting to -1 lets the destructor follow an explicit Close without closing the same
    // descriptor number twice, which by then might belong to another file.
    fd_ = -1;
}

std::wstring CsvField(std::wstring_view value) {
    // Marks before quoting, so the apostrophe lands inside the quotes: =A1,B1 becomes "'=A1,B1".
    std::wstring safe = Neutralise(value);
    if (safe.find_first_of(L",\"\r\n") != std::wstring::npos) return Quote(safe);
    return safe;
}

std::wstring CsvQuotedField(std::wstring_view value) {
    return Quote(Neutralise(value));
}

bool WriteListCsv(const std::wstring& path, int columnCount, std::span<const int> captionIds,
                  const ListTexts& list) {
    if (columnCount < 0 || static_cast<std::size_t>(columnCount) > captionIds.size()) return false;
    CsvFile file;
    if (!file.Open(path)) return false;
    std::wstring header;
    for (int c = 0; c < columnCount; ++c) {
        if (c) header += L',';
        header += CsvField(LoadLocalizedString(captionIds[static_cast<std::size_t>(c)]));
    }
    bool ok = file.WriteLine(header);
    // The count is read again before every row: the list may change while it is written.
    for (int row = 0; row < list.itemCount(); ++row) {
        std::wstring line;
        for (int c = 0; c < columnCount; ++c) {
            if (c) line += L',';
            line += CsvField(list.itemText(row, c));
        }
        ok = file.WriteLine(line) && ok;
    }
    file.Close();
    return ok;
}

bool WriteLocalOrderCsv(const AccountDirectory& accounts, const std::wstring& path, int columnCount,
                        std::span<const ListColumnDef> columns, const OrderList& orders) {
    return WriteOrderCsv(accounts, path, columnCount, columns, orders);
}

bool WriteForeignOrderCsv(const AccountDirectory& accounts, const std::wstring& path,
                          int columnCount, std::span<const ListColumnDef> columns,
                          const OrderList& orders) {
    return WriteOrderCsv(accounts, path, columnCount, columns, orders);
}

void ExportPositionsToCsv(CsvSaveDialog& dialog, const ListTexts& positions) {
    std::wstring path;
    if (!dialog.run(path)) return;
    WriteListCsv(path, kPositionColumnCount, PositionColumnTextIds(), positions);
}

void ExportOrdersToCsv(CsvSaveDialog& dialog, const AccountDirectory& accounts, bool local,
                       const OrderList& orders) {
    std::wstring path;
    if (!dialog.run(path)) return;
    // Both branches end in the same writer; only the column table and its count differ.
    if (local)
        WriteLocalOrderCsv(accounts, path, kLocalOrderColumnCount, LocalOrderColumns(), orders);
    else
        WriteForeignOrderCsv(accounts, path, kForeignOrderColumnCount, ForeignOrderColumns(),
                             orders);
}

}  // namespace dorvane::vexa::frontend
