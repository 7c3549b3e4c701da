// The two quote lists of one contract: their descriptors' colours, marks, font and forwarding,
// their captions and cell texts, and the lists as the offscreen platform draws them.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "QtTestApp.h"
#include "gui/common/LocalizedText.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/QuoteListDescriptors.h"
#include "gui/marketdata/QuoteLists.h"

namespace {

using namespace dorvane::vexa::frontend;

// A ColorRef keeps red in its lowest byte and blue in its third, so the hex digits read in the
// reverse of RGB order: 0xB3E4FF is FF (255) red, E4 (228) green and B3 (179) blue. The channel
// arithmetic in InkOf, Reddish and Bluish depends on this layout.
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kOrange = 0xB3E4FF;  // RGB 255, 228, 179
constexpr ColorRef kRed = 0x0507C2;     // RGB 194, 7, 5
constexpr ColorRef kBlue = 0xBF090A;    // RGB 10, 9, 191

// One forwarded cell selection. The fields stand in the order of OnCellSelected's parameters, and
// both the push_back there and the expected lists fill them by position, so reordering them would
// mix up row and column unnoticed. The defaulted comparison lets a test compare a whole vector of
// these at once.
struct Selection {
    int listId, row, col;
    ItemData data;
    std::wstring text;
    bool operator==(const Selection&) const = default;
};

// Stands in for the window that both descriptors forward to. It only records the calls in their
// order, so a test can check the number and sequence as well as the contents.
struct Owner {
    void OnCellSelected(int listId, int row, int col, ItemData data, const std::wstring& text) {
        selections.push_back({listId, row, col, data, text});
    }
    std::vector<Selection> selections;
};

// A price record with every value the lists show.
struct Price : PriceDetailView {
    std::uint64_t getVersion() const override { return 1; }
    std::optional<double> getBidPrice() const override { return bids[0]; }
    std::optional<double> getAskPrice() const override { return asks[0]; }
    std::optional<double> getLastPrice() const override { return last; }
    std::optional<double> getPreviousClose() const override { return previousClose; }
    std::optional<double> getOpenPrice() const override { return open; }
    std::optional<double> getHighPrice() const override { return high; }
    std::optional<double> getLowPrice() const override { return low; }
    std::optional<std::int32_t> getVolume() const override { return volume; }
    std::optional<std::int32_t> getTurnover() const override { return turnover; }
    // Level 0 is the best price and agrees with getBidPrice. The level indexes the array
    // unchecked, so callers must stay within 0 to 4.
    std::optional<double> getDepthBidPrice(int level) const override { return bids[level]; }
    std::optional<double> getDepthAskPrice(int level) const override { return asks[level]; }
    std::optional<std::int32_t> getDepthBidQuantity(int level) const override {
        return bidQuantities[level];
    }
    std::optional<std::int32_t> getDepthAskQuantity(int level) const override {
        return askQuantities[level];
    }

    // The prices all differ from one another, so a text shown in the wrong column cannot pass by
    // chance. Some have fractions and some do not, which exercises both ways of writing a number.
    std::optional<double> last = 25631.5, previousClose = 25630, open = 25600, high = 25700,
                          low = 25590.25;
    std::optional<std::int32_t> volume = 3, turnover = 12345;
    std::optional<double> bids[5] = {25631, 25630, 25629, 25628, 25627};
    std::optional<double> asks[5] = {25632, 25633, 25634, 25635, 25636};
    std::optional<std::int32_t> bidQuantities[5] = {11, 12, 13, 14, 15};
    std::optional<std::int32_t> askQuantities[5] = {21, 22, 23, 24, 25};
};

// A record that has none of the values: a view that gives only the best prices and the last.
struct Bare : PriceDetailView {
    // Only the pure minimum is given here. Open, high, low, volume, turnover and the depth levels
    // come from the base class's own bodies, so the tests with this record cover those defaults
    // too.
    std::uint64_t getVersion() const override { return 1; }
    std::optional<double> getBidPrice() const override { return std::nullopt; }
    std::optional<double> getAskPrice() const override { return std::nullopt; }
    std::optional<double> getLastPrice() const override { return std::nullopt; }
};

// googletest builds a new fixture for each test, so recorded selections, header marks and the font
// switch do not carry over from one test to the next.
struct Lists : ::testing::Test {
    Lists() {
        vexa_test::TestApp();
        // The captions are compared with English texts such as "P.Close", so the language is fixed
        // here, before any test body runs.
        SetLanguage(kLanguageEnglish);
    }
    // The descriptors below are handed these two objects, and members are built in declaration
    // order and destroyed in reverse. Metrics and owner must therefore stay above info and depth.
    UIMetrics metrics;
    Owner owner;
    // The last argument is the list's id, which comes back as listId in each recorded selection: 1
    // for this list, 2 for the depth list.
    ContractInfoCtrlDesc<Owner> info{&owner, 1};
    ContractDepthCtrlDesc<Owner> depth{metrics, &owner, 2};
};

// ---- Descriptors --------------------------------------------------------------------------------

TEST_F(Lists, InformationListColours) {
    // The first element spells out std::pair because the list's element type is deduced from it
    // alone; the bare braces after it then convert to the same type.
    for (const auto& [row, background] : {std::pair{0, kWhite}, {1, kOrange}, {2, kWhite}}) {
        EXPECT_EQ(info.GetRowBkColor(row, 0), background) << row;
        for (int col = 0; col < 7; ++col) EXPECT_EQ(info.GetCellTextColor(row, col, 0), 0u);
    }
    for (int col = 0; col < 7; ++col) EXPECT_EQ(info.GetHeaderTextColor(col), 0u);
    // No own font: the list keeps its own.
    FontSpec font;
    EXPECT_FALSE(info.GetRowFont(0, font));
}

TEST_F(Lists, DepthListColoursAndHeaderMarks) {
    EXPECT_EQ(depth.GetRowBkColor(0, 0), kOrange);  // prices
    EXPECT_EQ(depth.GetRowBkColor(1, 0), kWhite);   // quantities
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(depth.GetCellTextColor(row, col, 0), col < 5 ? kRed : kBlue) << col;

    // One descriptor goes through these steps in order: the last one shows that the marks are
    // taken off again, not merely absent at the start. Column 5 is marked red in the header
    // although its cells are blue.
    const struct {
        bool marked;
        std::vector<ColorRef> captions;  // columns 0 to 9
    } headers[] = {
        {false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {true, {0, 0, 0, 0, kRed, kRed, 0, 0, 0, 0}},
        {false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& h : headers) {
        depth.SetHeaderHighlight(h.marked);
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(depth.GetHeaderTextColor(col), h.captions[col]) << h.marked << " " << col;
    }
}

// The smaller font is the depth list style's face and weight at its font height less 3: look
// B's 19 (24 in display class 1), weight 500.
TEST_F(Lists, DepthListSmallFontComesAndGoes) {
    // These starting values differ from the expected font in every field, so the first comparison
    // below passes only if GetRowFont has really filled it in.
    FontSpec font{L"unchanged", 1, 1};
    EXPECT_FALSE(depth.GetRowFont(0, font));
    depth.SetOwnRowFont(true);
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(depth.GetRowFont(row, font));
        EXPECT_EQ(font, (FontSpec{L"Tahoma", 16, 500}));
    }
    depth.SetOwnRowFont(false);
    EXPECT_FALSE(depth.GetRowFont(0, font));

    UIMetrics large;
    large.SetDisplayClass(1);
    ContractDepthCtrlDesc<Owner> largeDepth(large, &owner, 2);
    largeDepth.SetOwnRowFont(true);
    ASSERT_TRUE(largeDepth.GetRowFont(0, font));
    EXPECT_EQ(font, (FontSpec{L"Tahoma", 21, 500}));
}

TEST_F(Lists, SelectionsReachTheOwnerWithTheListsOwnIdAndEditsAreTakenAsTyped) {
    info.OnCellSelected(0, 4, 7, L"25631.5");
    depth.OnCellSelected(1, 5, 9, L"21");
    depth.OnCellSelected(0, 3, 0, L"25628");
    // The first call, row 0, column 4, data 7, must arrive as {1, 0, 4, 7}, with the id put in
    // front. Comparing whole vectors also catches a lost, doubled or reordered call.
    EXPECT_EQ(owner.selections,
              (std::vector<Selection>{
                  {1, 0, 4, 7, L"25631.5"}, {2, 1, 5, 9, L"21"}, {2, 0, 3, 0, L"25628"}}));
    // The casts give the braced list a single element type, and the edits then go through the
    // common handler interface.
    for (ListCallbackHandler* handler :
         {static_cast<ListCallbackHandler*>(&info), static_cast<ListCallbackHandler*>(&depth)}) {
        std::wstring accepted = L"old";
        EXPECT_TRUE(handler->OnCellEdited(0, 1, 0, L"typed", accepted));
        EXPECT_EQ(accepted, L"typed");
    }
}

// ---- Captions and texts -------------------------------------------------------------------------

TEST_F(Lists, Captions) {
    const std::vector<std::wstring> infoCaptions = {L"P.Close", L"Open",   L"High",    L"Low",
                                                    L"Last",    L"Volumn", L"Turnover"};
    const std::vector<std::wstring> plain = {L"B5", L"B4", L"B3", L"B2", L"B1",
                                             L"A1", L"A2", L"A3", L"A4", L"A5"};
    // Starting from the plain captions and changing two entries states that the mini form differs
    // in the best bid and best ask columns alone.
    std::vector<std::wstring> mini = plain;
    mini[4] = L"B -M";
    mini[5] = L"A -M";
    for (int col = 0; col < 7; ++col) EXPECT_EQ(ContractInfoColumnCaption(col), infoCaptions[col]);
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(ContractDepthColumnCaption(col, false), plain[col]);
        EXPECT_EQ(ContractDepthColumnCaption(col, true), mini[col]);
    }
    // One past the last column gives an empty caption.
    EXPECT_EQ(ContractInfoColumnCaption(7), L"");
    EXPECT_EQ(ContractDepthColumnCaption(10, false), L"");
}

TEST_F(Lists, CellTextsOfAPriceRecord) {
    Price price;
    const std::vector<std::wstring> infoTexts = {L"25630",   L"25600", L"25700", L"25590.25",
                                                 L"25631.5", L"3",     L"12345"};
    // Bids run from the worst level to the best, asks from the best to the worst, so the best
    // prices meet in the middle. Column 1 shows bids[3], 25628; column 4 shows bids[0], 25631;
    // column 5 shows asks[0], 25632. The quantities follow the same mapping.
    const std::vector<std::wstring> prices = {L"25627", L"25628", L"25629", L"25630", L"25631",
                                              L"25632", L"25633", L"25634", L"25635", L"25636"};
    const std::vector<std::wstring> quantities = {L"15", L"14", L"13", L"12", L"11",
                                                  L"21", L"22", L"23", L"24", L"25"};
    for (int col = 0; col < 7; ++col) EXPECT_EQ(ContractInfoCellText(price, col), infoTexts[col]);
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(ContractDepthCellText(price, 0, col), prices[col]) << col;
        EXPECT_EQ(ContractDepthCellText(price, 1, col), quantities[col]) << col;
    }

    // Missing values read "0", but a missing day's quantity reads empty.
    const Bare bare;
    const std::vector<std::wstring> bareInfo = {L"0", L"0", L"0", L"0", L"0", L"0", L""};
    for (int col = 0; col < 7; ++col) EXPECT_EQ(ContractInfoCellText(bare, col), bareInfo[col]);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 10; ++col) EXPECT_EQ(ContractDepthCellText(bare, row, col), L"0");
}

// ---- Drawn offscreen ----------------------------------------------------------------------------

// The colour among a cell's pixels farthest from its background: the core of its text.
ColorRef InkOf(const QImage& image, const Rect& cell, ColorRef background) {
    // Sum of the three channel differences; orange against white gives 0 + 27 + 76 = 103. The
    // casts to int let a difference go negative before std::abs.
    const auto distance = [](ColorRef a, ColorRef b) {
        int sum = 0;
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((a >> shift) & 0xFF) -
                            static_cast<int>((b >> shift) & 0xFF));
        return sum;
    };
    // Starting at distance 0 means that a cell with nothing drawn in it returns its own
    // background.
    ColorRef ink = background;
    // The outermost pixel on each side is left out, so a line along the cell's edge is not taken
    // for text.
    for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
        for (int x = cell.left + 1; x < cell.right - 1; ++x) {
            const ColorRef pixel = vexa_test::PixelOf(image, x, y);
            if (distance(pixel, background) > distance(ink, background)) ink = pixel;
        }
    return ink;
}

// Red must exceed blue by more than 100, which leaves room for softened glyph edges. kRed passes
// with 194 against 5, while white, black and kOrange (255 against 179) do not.
bool Reddish(ColorRef c) {
    return (c & 0xFF) > ((c >> 16) & 0xFF) + 100;
}
bool Bluish(ColorRef c) {
    return ((c >> 16) & 0xFF) > (c & 0xFF) + 100;
}

TEST_F(Lists, DrawnWithTheirColours) {
    // Declared before the lists that are its children, so they are destroyed first and detach
    // themselves; in the other order the window would delete objects that live on the stack.
    QWidget window;
    window.resize(644, 140);
    CListCtrlEx infoList(MakeListStyle(metrics, kInfoListStyle), &info, &window);
    CListCtrlEx depthList(MakeListStyle(metrics, kDepthListStyle), &depth, &window);
    infoList.setGeometry(4, 4, 630, 48);
    depthList.setGeometry(4, 56, 636, 80);  // ten columns of 63 and two more pixels fit
    SetupContractInfoListColumns(infoList, metrics);
    SetupContractDepthListColumns(depthList, metrics, false);
    // Seven columns of 630 / 7 = 90 would fill the list's width exactly; the last is two pixels
    // narrower, 88.
    EXPECT_EQ(infoList.GetColumnWidth(0), 630 / 7);
    EXPECT_EQ(infoList.GetColumnWidth(6), 630 / 7 - 2);
    EXPECT_EQ(depthList.GetColumnWidth(3), 63);
    EXPECT_EQ(depthList.GetColumnWidth(4), 64);
    Price price;
    ShowPriceDetailInLists(infoList, depthList, price);
    EXPECT_EQ(depthList.GetItemText(0, 4), L"25631");
    EXPECT_EQ(depthList.GetItemText(1, 9), L"25");
    // Caption text and red mark are set separately, the one on the list and the other on its
    // descriptor, so both are switched before anything is grabbed.
    depthList.SetColumnCaption(4, ContractDepthColumnCaption(4, true));
    depthList.SetColumnCaption(5, ContractDepthColumnCaption(5, true));
    depth.SetHeaderHighlight(true);
    window.show();
    // The picture is for looking at only, and is written when the variable names a folder; no
    // check reads it.
    if (const char* folder = std::getenv("VEXA_TEST_SCREENSHOTS"))
        vexa_test::Grab(window).save(QString(folder) + "/quote-lists.png");

    // The viewport is grabbed without the frame or header because the cell rectangles are used
    // directly as pixel positions in this image.
    const QImage infoImage = vexa_test::Grab(*infoList.viewport());
    const Rect infoCell = infoList.GetCellRect(0, 4);
    EXPECT_EQ(vexa_test::PixelOf(infoImage, infoCell.left + 2, infoCell.top + 2), kWhite);
    const ColorRef infoInk = InkOf(infoImage, infoCell, kWhite);
    EXPECT_FALSE(Reddish(infoInk) || Bluish(infoInk)) << std::hex << infoInk;

    const QImage depthImage = vexa_test::Grab(*depthList.viewport());
    for (int row = 0; row < 2; ++row) {
        const ColorRef background = row == 0 ? kOrange : kWhite;
        for (int col = 0; col < 10; ++col) {
            const Rect cell = depthList.GetCellRect(row, col);
            EXPECT_EQ(vexa_test::PixelOf(depthImage, cell.right - 3, cell.top + 2), background)
                << row << " " << col;
            const ColorRef ink = InkOf(depthImage, cell, background);
            // The row backgrounds are neither reddish nor bluish, so a cell left without text
            // fails here as well.
            EXPECT_TRUE(col < 5 ? Reddish(ink) : Bluish(ink))
                << row << " " << col << std::hex << " " << ink;
        }
    }

    // The marked captions are red, the others black.
    const QImage header = vexa_test::Grab(*depthList.GetHeader());
    // Columns 3 and 6 are the neighbours of the marked pair and show that the red stops there.
    for (int col : {3, 4, 5, 6}) {
        Rect item;
        ASSERT_TRUE(depthList.GetHeader()->GetItemRect(col, item));
        // The header's background is read from the picture itself, near the item's corner, since
        // no constant here fixes it.
        const ColorRef background = vexa_test::PixelOf(header, item.left + 3, item.top + 3);
        const ColorRef ink = InkOf(header, item, background);
        EXPECT_EQ(Reddish(ink), col == 4 || col == 5) << col << std::hex << " " << ink;
    }
}

}  // namespace
