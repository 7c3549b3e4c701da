#pragma once
#include <span>
#include <string>
#include <string_view>

#include "gui/common/ColumnTables.h"
#include "gui/common/EntityViews.h"
#include "gui/common/ListSorting.h"

// CSV files of the order and position lists: UTF-8 with a byte-order mark, fields joined by
// ",", every line ended by CR LF. A field holding a comma, a double quote, CR or LF is quoted
// with inner quotes doubled (RFC 4180), so no text can shift the columns. A text field that
// begins with "=", "+", "-", "@", TAB or CR and is not a number gets a leading apostrophe, so
// a spreadsheet shows it as text instead of running it as a formula.
namespace dorvane::vexa::frontend {

class CsvFile {
public:
    CsvFile() = default;
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Creates or truncates the file and writes the byte-order mark; on failure shows
    // "An error occurred when saving files" and returns false.
    bool Open(const std::wstring& path);
    // The text as UTF-8, then CR LF.
    bool WriteLine(std::wstring_view text);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One field as written: neutralised when it could be taken for a formula, quoted when needed.
std::wstring CsvField(std::wstring_view value);
// The same for the columns written quoted in every line (times and the message).
std::wstring CsvQuotedField(std::wstring_view value);

// A list control's visible texts.
class ListTexts {
public:
    virtual ~ListTexts() = default;
    virtual int itemCount() const = 0;
    virtual std::wstring itemText(int row, int column) const = 0;
};

// Header from the captions, then one line per row of `columnCount` item texts.
bool WriteListCsv(const std::wstring& path, int columnCount, std::span<const int> captionIds,
                  const ListTexts& list);
// The 17-column local order file (the first column's caption is "T_1").
bool WriteLocalOrderCsv(const AccountDirectory& accounts, const std::wstring& path,
                        int columnCount, std::span<const ListColumnDef> columns,
                        const OrderList& orders);
// The 15-column foreign order file.
bool WriteForeignOrderCsv(const AccountDirectory& accounts, const std::wstring& path,
                          int columnCount, std::span<const ListColumnDef> columns,
                          const OrderList& orders);

// The save dialog: true and the chosen "*.csv" path when the user chose Save.
class CsvSaveDialog {
public:
    virtual ~CsvSaveDialog() = default;
    virtual bool run(std::wstring& path) = 0;
};

void ExportPositionsToCsv(CsvSaveDialog& dialog, const ListTexts& positions);
void ExportOrdersToCsv(CsvSaveDialog& dialog, const AccountDirectory& accounts, bool local,
                       const OrderList& orders);

}  // namespace dorvane::vexa::frontend
