/*
 * Checks the CSV writers byte for byte. Field cases call the quoting functions directly, while the
 * file cases feed fake rows or fake orders through an export function with a fake save dialog,
 * then read the written file back and compare it whole or search it. Expected files start with a
 * UTF-8 byte order mark, use CRLF line ends and carry a header row, whose English captions depend
 * on the language set through the process-wide SetLanguage. Each test that writes does so inside
 * its own temporary folder, so tests don't see each other's output.
 */
#include "gui/common/CsvExport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Fakes.h"
#include "gui/common/LocalizedText.h"
#include "tests/platform/TempDir.h"

namespace {

using namespace dorvane::vexa::frontend;

// Binary mode keeps the CR of each CRLF where the platform would translate line ends in text mode,
// so the comparisons see the bytes as they were written.
std::string ReadCsvFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kBom = "\xEF\xBB\xBF";

// Indexes are not range-checked, so every row a test adds needs all eight columns of the position
// header, with empty strings for the blanks.
struct FakePositions : ListTexts {
    std::vector<std::vector<std::wstring>> rows;
    int itemCount() const override { return static_cast<int>(rows.size()); }
    std::wstring itemText(int row, int column) const override {
        return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
};

// Hands over the path even when ok is false, so an exporter that looked at the path instead of the
// returned answer would create a file and fail the cancel test.
struct FakeDialog : CsvSaveDialog {
    bool ok;
    std::wstring path;
    FakeDialog(bool o, std::wstring p) : ok(o), path(std::move(p)) {}
    bool run(std::wstring& out) override {
        out = path;
        return ok;
    }
};

TEST(Csv, FieldQuotingAndNeutralising) {
    // Two rules combine here. Text that starts with =, @, a tab, or a sign that does not begin a
    // plainly formatted number gets a leading apostrophe; then a comma, quote or line break puts
    // the result in quotes with inner quotes doubled. So "=1,2" first becomes '=1,2 and then
    // "'=1,2", with the apostrophe inside the quotes.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"plain", L"plain"},
        {L"a,b", L"\"a,b\""},
        {L"say \"hi\"", L"\"say \"\"hi\"\"\""},
        {L"two\r\nlines", L"\"two\r\nlines\""},
        {L"-5.5", L"-5.5"},  // a signed number stays a number
        {L"+3", L"+3"},
        {L"=SUM(A1)", L"'=SUM(A1)"},  // a formula is shown as text
        {L"@cmd", L"'@cmd"},
        {L"-2+3", L"'-2+3"},
        {L"=1,2", L"\"'=1,2\""},
        {L"", L""},
        // Numbers as the lists format them: signed, grouped and with decimals stay numbers.
        {L"-1,234", L"\"-1,234\""},
        {L"+1,234", L"\"+1,234\""},
        {L"-1,234,567.50", L"\"-1,234,567.50\""},
        {L"+0.5", L"+0.5"},
        {L"-12345.678", L"-12345.678"},
        // Text a spreadsheet would evaluate, though a number parser accepts it.
        {L"-inf", L"'-inf"},
        {L"+nan", L"'+nan"},
        {L"-0x1A", L"'-0x1A"},
        {L"-1,23", L"\"'-1,23\""},  // not grouped as a number is
        {L"-,123", L"\"'-,123\""},
        {L"-", L"'-"},
        {L"\t5", L"'\t5"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
    // This variant quotes even when nothing in the text calls for it, as a time such as 09:30:00
    // shows.
    EXPECT_EQ(CsvQuotedField(L"09:30:00"), L"\"09:30:00\"");
    EXPECT_EQ(CsvQuotedField(L"a \"b\""), L"\"a \"\"b\"\"\"");
}

TEST(Csv, PositionListBytes) {
    SetLanguage(0);
    vexa_test::TempDir dir;
    FakePositions positions;
    // The second row has a comma, quotes and a bare LF in its first three fields. The LF must stay
    // a lone LF inside the quotes, while rows themselves end in CRLF.
    positions.rows = {{L"HSIH4", L"1", L"2", L"3", L"4", L"5", L"6", L"-7.5"},
                      {L"X,Y", L"say \"hi\"", L"a\nb", L"", L"", L"", L"", L""}};
    FakeDialog dialog(true, (dir.path() / "p.csv").wstring());
    ExportPositionsToCsv(dialog, positions);
    EXPECT_EQ(ReadCsvFile(dir.path() / "p.csv"),
              kBom +
                  "Contract,Bid,Ask,Net,Bought,Sold,Net Price,P/L\r\n"
                  "HSIH4,1,2,3,4,5,6,-7.5\r\n"
                  "\"X,Y\",\"say \"\"hi\"\"\",\"a\nb\",,,,,\r\n");
}

// A line here is n + 12 bytes: the x run, a comma, three bytes for the one Chinese character, six
// more commas and CRLF. That makes 1002, 1003, 1004 and 3012 bytes, so a fixed-size line buffer
// that cuts text or splits a character would show up.
TEST(Csv, LongLinesAreWrittenWhole) {
    vexa_test::TempDir dir;
    FakePositions positions;
    // Lines around a kilobyte of UTF-8, with multi-byte characters.
    for (std::size_t n : {990u, 991u, 992u, 3000u})
        positions.rows.push_back({std::wstring(n, L'x'), L"\u738B", L"", L"", L"", L"", L"", L""});
    FakeDialog dialog(true, (dir.path() / "l.csv").wstring());
    ExportPositionsToCsv(dialog, positions);
    std::string bytes = ReadCsvFile(dir.path() / "l.csv");
    // The CRLF on both sides of the searched text ties the match to a complete line; the first
    // data row finds its leading CRLF at the end of the header.
    for (std::size_t n : {990u, 991u, 992u, 3000u})
        EXPECT_NE(bytes.find("\r\n" + std::string(n, 'x') + ",\xE7\x8E\x8B,,,,,,\r\n"),
                  std::string::npos)
            << n;
}

// An empty list is still a valid export and yields the mark and header alone, whereas cancelling
// must not create a file at all.
TEST(Csv, EmptyListAndCancelledDialog) {
    vexa_test::TempDir dir;
    FakePositions none;
    FakeDialog ok(true, (dir.path() / "e.csv").wstring());
    ExportPositionsToCsv(ok, none);
    EXPECT_EQ(ReadCsvFile(dir.path() / "e.csv"),
              kBom + "Contract,Bid,Ask,Net,Bought,Sold,Net Price,P/L\r\n");
    FakeDialog cancelled(false, (dir.path() / "c.csv").wstring());
    ExportPositionsToCsv(cancelled, none);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.csv"));
}

// The exporter may not create the missing parent folder. It reports the failed save once through
// the presenter, which has to be installed before the export runs.
TEST(Csv, MissingFolderShowsTheErrorAndLeavesNoFile) {
    SetLanguage(0);
    vexa_test::ScopedPresenter scoped;
    vexa_test::TempDir dir;
    FakePositions none;
    FakeDialog dialog(true, (dir.path() / "missing" / "x.csv").wstring());
    ExportPositionsToCsv(dialog, none);
    ASSERT_EQ(scoped.presenter.shown.size(), 1u);
    EXPECT_EQ(scoped.presenter.shown[0], L"An error occurred when saving files");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// The two orders take opposite branches. Session 0 prints T and an unset one T1; side 1 puts the
// quantity under BQ and side 0 under AQ. Status "dn" becomes Done, but the unknown "ZZ" passes
// through unchanged. Type 3 has no name and prints its number, while type 7 prints its name,
// Limit. Times and message are quoted even when empty.
TEST(Csv, LocalOrderFile) {
    SetLanguage(0);
    vexa_test::TempDir dir;
    vexa_test::FakeAccounts accounts;
    accounts.add(L"ACC1", L"Chan Tai Man");
    auto order = std::make_shared<vexa_test::FakeOrder>();
    order->session = 0;
    order->contractCode = L"HSIH4";
    order->executedPrice = 16500.5;
    order->price = 16500;
    order->side = 1;
    order->quantity = 2;
    order->accountId = L"ACC1";
    order->status = L"dn";
    order->inputer = L"dealer";
    order->orderTime = L"2024-03-05 09:30:00";
    order->orderNo = L"1001";
    order->orderType = 3;
    order->message = L"filled, \"fully\"";
    auto bare = std::make_shared<vexa_test::FakeOrder>();
    bare->contractCode = L"MHIH4";
    // This id is not in the directory, so the client name column stays empty while the id itself
    // is still printed.
    bare->accountId = L"NOPE";
    bare->status = L"ZZ";
    bare->side = 0;
    bare->quantity = 1;
    bare->orderType = 7;
    bare->typeNames[0] = L"Limit";
    FakeDialog dialog(true, (dir.path() / "o.csv").wstring());
    ExportOrdersToCsv(dialog, accounts, true, OrderList{order, bare});
    EXPECT_EQ(ReadCsvFile(dir.path() / "o.csv"),
              kBom +
                  "T_1,Contract,E.Price,O.Price,BQ,AQ,A/C,Client Name,Status,Inputer,Wdrw By,"
                  "Order Time,Executed Time,Order No,Reference No,Type,Message\r\n"
                  "T,HSIH4,16500.5,16500,2,,ACC1,Chan Tai Man,Done,dealer,,"
                  "\"2024-03-05 09:30:00\",\"\",1001,,3,\"filled, \"\"fully\"\"\"\r\n"
                  "T1,MHIH4,,,,1,NOPE,,ZZ,,,\"\",\"\",,,Limit,\"\"\r\n");
}

// With the local flag false the T_1 and Client Name columns disappear from both header and rows.
// The order has no side or quantity, so BQ and AQ are both blank.
TEST(Csv, ForeignOrderFile) {
    SetLanguage(0);
    vexa_test::TempDir dir;
    vexa_test::FakeAccounts accounts;
    auto order = std::make_shared<vexa_test::FakeOrder>();
    order->contractCode = L"NQH4";
    order->status = L"OS";
    FakeDialog dialog(true, (dir.path() / "f.csv").wstring());
    ExportOrdersToCsv(dialog, accounts, false, OrderList{order});
    EXPECT_EQ(ReadCsvFile(dir.path() / "f.csv"),
              kBom +
                  "Contract,E.Price,O.Price,BQ,AQ,A/C,Status,Inputer,Wdrw By,Order Time,"
                  "Executed Time,Order No,Reference No,Type,Message\r\n"
                  "NQH4,,,,,,Outstanding,,,\"\",\"\",,,,\"\"\r\n");
}

}  // namespace
