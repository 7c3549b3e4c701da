// The settings pages and windows opened offscreen, filled through their widgets and pressed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "BoxDrill.h"
#include "QtTestApp.h"
#include "SettingsFakes.h"
#include "SettingsTestSupport.h"
#include "gui/controls/UIMetrics.h"
#include "gui/settings/LocalFunctionKeySettingsFrm.h"
#include "gui/settings/LocalMonthCodeFrm.h"
#include "gui/settings/LocalOCOSettingFrm.h"
#include "gui/settings/SettingsWindows.h"
#include "gui/settings/UserFunctionKeyPage.h"
#include "gui/settings/UserProfilePage.h"

namespace vexa_test {
namespace {

// Widgets carry their numeric control id as object name, so 1262 is found as "1262" at any depth
// below the parent. The type must match too; a base class such as QAbstractButton finds both push
// buttons and check boxes. A missing widget is reported with its id and null is returned.
template <typename W>
W* Child(QWidget& parent, int controlId) {
    W* widget = parent.findChild<W*>(QString::number(controlId));
    EXPECT_NE(widget, nullptr) << controlId;
    return widget;
}

// Clearing first makes the text replace the old value instead of being added to it. The characters
// then arrive as key events, so validators and key handlers see them as they would a user's
// typing, which setText would bypass.
void Type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Near the left edge, where a check box has its box and a button its face.
void Click(QWidget& parent, int controlId) {
    QAbstractButton* button = Child<QAbstractButton>(parent, controlId);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Clicks the centre of a cell of a list.
void ClickCell(CListCtrlEx& list, int row, int col) {
    // The cell's rectangle is in viewport coordinates, and a Qt scroll area takes its mouse events
    // on the viewport, so the click goes there and not to the list itself.
    const Rect cell = list.GetCellRect(row, col);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
}

// Members are built in the order written, so dir exists before world takes its path. They go in
// reverse order, which restores the previous message presenter before the world is destroyed.
// TestApp is called in the constructor body, before a test body creates its first widget.
struct Windows : ::testing::Test {
    Windows() { TestApp(); }
    TempDir dir;
    // The 100 is the largest order quantity a user may set as default, and true grants the local
    // trading right; tests below check both sides of each.
    SettingsWorld world{dir.wpath(), {100, true}};
    UIMetrics metrics;
    CapturedMessages messages;
};

// ---- The profile page ---------------------------------------------------------------------------

TEST_F(Windows, ProfilePageStoresTheTypedOptionsAndBroadcasts) {
    world.settings.setDefQuantity(5);
    world.settings.setPromptDuplicateOrder(true);
    SettingsWindows windows(world.context, world.bridge, metrics);
    UserProfilePage page(world.context, world.bridge, windows, metrics);
    page.CreatePage(QRect(0, 0, 900, 620), nullptr);
    page.show();
    EXPECT_EQ(Child<QLineEdit>(page, 1262)->text(), "5");
    EXPECT_EQ(Child<QLineEdit>(page, 1264)->text(), "100");
    EXPECT_FALSE(Child<QLineEdit>(page, 1266)->isEnabled());

    // One above the limit of 100: nothing is stored or broadcast, the old 5 stays, and the field
    // gets the focus with its text selected so that the next typing replaces it.
    Type(Child<QLineEdit>(page, 1262), "101");
    Click(page, 1271);
    EXPECT_EQ(world.settings.getDefQuantity(), 5);
    EXPECT_EQ(page.focusWidget(), Child<QLineEdit>(page, 1262));
    EXPECT_EQ(Child<QLineEdit>(page, 1262)->selectedText(), "101");
    EXPECT_TRUE(world.bridge.broadcasts.empty());
    EXPECT_EQ(messages.texts.size(), 1u);

    // The limit itself is accepted, so the check is "greater than 100" and not "100 or more".
    Type(Child<QLineEdit>(page, 1262), "100");
    // The points field 1266 stays disabled until this box is ticked, so the click has to come
    // before the typing.
    Click(page, 1265);  // markup on
    EXPECT_TRUE(Child<QLineEdit>(page, 1266)->isEnabled());
    Type(Child<QLineEdit>(page, 1266), "12");
    // The box says "skip" while the setting says "prompt", so the stored value is the opposite of
    // the tick: ticked gives false.
    Click(page, 1250);  // skip duplicate-order confirmation
    Click(page, 1271);
    EXPECT_EQ(world.settings.getDefQuantity(), 100);
    EXPECT_EQ(world.settings.getMarkupPoint(), 12);
    EXPECT_FALSE(world.settings.getPromptDuplicateOrder());
    // The refusal of 101 is still the first entry in texts, so the success message is looked for
    // at the end.
    EXPECT_EQ(messages.texts.back(), L"Save setting Successfully");
    EXPECT_EQ(world.bridge.broadcasts, std::vector<WParam>{0});

    // Escape closes a plain QDialog; this page has to stay on screen.
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_TRUE(page.isVisible());
}

TEST_F(Windows, ProfilePageAccountListIsEditedInPlaceAndStoredPacked) {
    // The arguments are name, account and telephone, in the order of the list's columns 0 to 2.
    world.settings.getAccountQuickSearchTable().add(L"Ann", L"A1", L"111");
    auto account = std::make_shared<FakeAccount>();
    account->id = L"C3";
    world.search.account = account;
    SettingsWindows windows(world.context, world.bridge, metrics);
    UserProfilePage page(world.context, world.bridge, windows, metrics);
    page.CreatePage(QRect(0, 0, 900, 620), nullptr);
    page.show();
    CListCtrlEx& list = *page.AccountList();
    // The list offers 20 rows whatever is stored, so the one saved account is followed by blank
    // rows to type in.
    ASSERT_EQ(list.GetItemCount(), 20);
    EXPECT_EQ(list.GetItemText(0, 1), L"A1");

    // Row 2 is used and row 1 left blank, so that saving has a gap to close. The click also
    // selects row 2, which is where the account search later writes.
    ClickCell(list, 2, 1);
    ASSERT_NE(list.EditBox(), nullptr);
    ASSERT_TRUE(list.EditBox()->isVisible());
    QTest::keyClicks(list.EditBox(), "B2");
    QTest::keyClick(list.EditBox(), Qt::Key_Return);
    EXPECT_EQ(list.GetItemText(2, 1), L"B2");
    list.SetItemText(4, 2, L"555");  // a telephone alone is dropped

    Click(page, 1276);  // the search writes the chosen account into the selected row
    EXPECT_EQ(list.GetItemText(2, 1), L"C3");

    // Before saving, rows 0, 2 and 4 hold something. Row 4 has no name or account and is dropped,
    // and row 2 moves up to index 1, so two entries are stored.
    Click(page, 1273);
    const AccountRows stored = LoadAccountRows(world.settings.getAccountQuickSearchTable());
    EXPECT_EQ(stored[0], (AccountRow{L"Ann", L"A1", L"111"}));
    EXPECT_EQ(stored[1], (AccountRow{L"", L"C3", L""}));
    EXPECT_EQ(world.settings.getAccountQuickSearchTable().size(), 2u);
    // Saving accounts broadcasts 1 where saving the options broadcasts 0, so receivers can tell
    // the two apart.
    EXPECT_EQ(world.bridge.broadcasts, std::vector<WParam>{1});
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{L"Save account successfully"});
}

TEST_F(Windows, ProfilePageOpensOneMonthCodeWindowAndTheOCOSettingWindow) {
    SettingsWindows windows(world.context, world.bridge, metrics);
    UserProfilePage page(world.context, world.bridge, windows, metrics);
    page.CreatePage(QRect(0, 0, 900, 620), nullptr);
    page.show();
    Click(page, 1274);
    // This pointer is kept to compare with the one after the second press: Enter hides the window
    // without discarding it, and the button must show the same one again.
    const auto first = windows.monthCodeFrm();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    QTest::keyClick(first.get(), Qt::Key_Return);
    EXPECT_FALSE(first->isVisible());
    Click(page, 1274);
    EXPECT_EQ(windows.monthCodeFrm(), first);
    EXPECT_TRUE(first->isVisible());

    CDataGrid& grid = *first->Grid();
    // Rows count from 0, so September is row 8. In the usual month codes columns 1 and 2 agree
    // there (U) and in October (V); December separates them, since the futures code is Z and the
    // put code X.
    EXPECT_EQ(grid.RowHeader()->GetItemText(8, 0), L"SEP");
    EXPECT_EQ(grid.GetCellText(8, 0), L"I");
    EXPECT_EQ(grid.GetCellText(8, 1), L"U");
    EXPECT_EQ(grid.GetCellText(8, 2), L"U");
    EXPECT_EQ(grid.GetCellText(9, 1), L"V");
    EXPECT_EQ(grid.GetCellText(11, 2), L"Z");
    EXPECT_EQ(grid.CellList()->GetColumnCaption(0), L"Call Options");

    ASSERT_TRUE(Child<QPushButton>(page, 1275)->isEnabled());
    Click(page, 1275);
    EXPECT_TRUE(windows.showLocalOCOSettingFrm()->isVisible());
}

// A button that opens a window already open behind another brings that window to the front
// (the active window), as it brings a window it opens.
TEST_F(Windows, AButtonThatOpensAWindowAlreadyOpenBringsItToTheFront) {
    SettingsWindows windows(world.context, world.bridge, metrics);
    UserProfilePage profile(world.context, world.bridge, windows, metrics);
    profile.CreatePage(QRect(0, 0, 900, 620), nullptr);
    profile.show();
    UserFunctionKeyPage keys(world.context, world.bridge, metrics);
    keys.CreatePage(QRect(0, 0, 900, 660), nullptr);
    keys.show();
    // The window is given as a function and not as a pointer because the windows do not exist
    // until their button is first pressed.
    const struct {
        const char* button;
        QWidget* page;
        int id;
        std::function<QWidget*()> window;
    } cases[] = {
        {"Set Function Key", &keys, 1294, [&] { return keys.FunctionKeyWindow(); }},
        {"Month Code", &profile, 1274, [&] { return windows.monthCodeFrm().get(); }},
        {"OCO Setting", &profile, 1275,
         [&]() -> QWidget* { return windows.showLocalOCOSettingFrm().get(); }},
    };
    QWidget front;  // stands in for the main window, clicked after the window opened
    front.resize(300, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(*c.page, c.id);
        QWidget* window = c.window();
        ASSERT_NE(window, nullptr);
        // The window must be on screen before another one takes the front; otherwise its own late
        // activation could arrive after that of `front` and spoil the starting state.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        front.show();
        front.raise();
        front.activateWindow();
        // Without this check the last expectation could pass simply because the window had never
        // lost its active state.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
        Click(*c.page, c.id);
        // Activation is answered by the window system some time after the request, so the events
        // are processed until it happens or 2000 ms have passed.
        EXPECT_TRUE(ProcessEventsUntil([&] { return window->isActiveWindow(); }, 2000));
        // Hidden so that it cannot compete for activation in the next case.
        window->hide();
    }
}

TEST_F(Windows, WithoutLocalTradingRightTheOCOSettingButtonIsDisabled) {
    // A second world is needed because the fixture's own has the right. The page is not shown
    // here: the button's own enabled state is already set when the page is created.
    SettingsWorld limited(dir.wpath(), {100, false});
    SettingsWindows windows(limited.context, limited.bridge, metrics);
    UserProfilePage page(limited.context, limited.bridge, windows, metrics);
    page.CreatePage(QRect(0, 0, 900, 620), nullptr);
    EXPECT_FALSE(Child<QPushButton>(page, 1275)->isEnabled());
}

// ---- The OCO setting window -----------------------------------------------------------------

TEST_F(Windows, OCOSettingWindowEditsACopyUntilOk) {
    auto hsi = std::make_shared<OCOSettingEntry>();
    hsi->contract = L"HSI";
    hsi->triggerMarkup = 4;
    hsi->markupBy = 2;
    hsi->enableMarkup = true;
    // Stored before the window is opened, since the window fills its list from the settings and
    // then works on its own entries.
    world.settings.addOCOSettingEntry(hsi);
    SettingsWindows windows(world.context, world.bridge, metrics);
    auto frame = windows.showLocalOCOSettingFrm();
    frame->show();
    QWidget& w = *frame;
    CListCtrlEx& list = *frame->List();
    ASSERT_EQ(list.GetItemCount(), 1);

    // Selecting a row loads its entry into the fields: trigger 4, markup 2, and the markup field
    // enabled because the entry has markup switched on.
    ClickCell(list, 0, 0);
    EXPECT_EQ(Child<QComboBox>(w, 1411)->currentText(), "HSI");
    EXPECT_EQ(Child<QLineEdit>(w, 1412)->text(), "4");
    EXPECT_EQ(Child<QLineEdit>(w, 1196)->text(), "2");
    EXPECT_TRUE(Child<QLineEdit>(w, 1196)->isEnabled());

    // A contract without an entry must reset the fields to their defaults and not leave HSI's
    // values standing, which would otherwise be saved under the wrong contract.
    Child<QComboBox>(w, 1411)->setCurrentIndex(2);  // HHI: no entry
    EXPECT_EQ(Child<QLineEdit>(w, 1412)->text(), "0");
    EXPECT_FALSE(Child<QCheckBox>(w, 1406)->isChecked());
    EXPECT_FALSE(Child<QLineEdit>(w, 1196)->isEnabled());

    Child<QComboBox>(w, 1411)->setCurrentIndex(1);  // MHI
    Type(Child<QLineEdit>(w, 1412), "3");
    Click(w, 1246);
    // The fields go into the list as a new row, because MHI has none yet. Its T comes from the box
    // ticked just before, and its F from the markup box left unticked.
    Click(w, 1407);
    ASSERT_EQ(list.GetItemCount(), 2);
    std::vector<std::wstring> row;
    for (int col = 0; col < 5; ++col) row.push_back(list.GetItemText(1, col));
    EXPECT_EQ(row, (std::vector<std::wstring>{L"MHI", L"3", L"0", L"T", L"F"}));

    // With markup switched on, the blank field 1196 is refused with a message, and the list keeps
    // its two rows.
    Click(w, 1406);
    Child<QLineEdit>(w, 1196)->clear();
    Click(w, 1407);
    EXPECT_EQ(messages.texts, std::vector<std::wstring>{L"Please input a valid number."});

    QTest::keyClick(Child<QLineEdit>(w, 1412), Qt::Key_Escape);  // hidden, not handed over
    EXPECT_FALSE(frame->isVisible());
    // The settings still hold just HSI while the hidden window keeps both rows, so showing it
    // again continues the same edit instead of starting from the settings.
    EXPECT_EQ(world.settings.getOCOSettingEntries().size(), 1u);
    frame->show();
    EXPECT_EQ(list.GetItemCount(), 2);
    // This is the OK button: it hides the window and hands the list over. MHI arrives with trigger
    // 3, as the refused entry changed nothing in it.
    Click(w, 1409);
    EXPECT_FALSE(frame->isVisible());
    ASSERT_EQ(world.settings.getOCOSettingEntries().size(), 2u);
    EXPECT_EQ(world.settings.getOCOSettingEntries()[1]->contract, L"MHI");
    EXPECT_EQ(world.settings.getOCOSettingEntries()[1]->triggerMarkup, 3);
}

// ---- The function-key page and window -------------------------------------------------------

TEST_F(Windows, FunctionKeyPageListsRulesAndRemovesTheSelectedOne) {
    for (const wchar_t* code : {L"HSIZ6", L"MHIZ6"}) {
        auto rule = std::make_shared<OCOAutoContractEntry>();
        rule->Contract = code;
        rule->Account = L"A1";
        rule->Side = 1;
        rule->Quantity = 1;
        world.rules.addOCOAutoContractEntry(rule);
    }
    world.agent.AddFutures(L"HSIZ6");
    UserFunctionKeyPage page(world.context, world.bridge, metrics);
    page.CreatePage(QRect(0, 0, 900, 660), nullptr);
    page.show();
    CListCtrlEx& autoList = page.List(kAutoOCOList)->GetList();
    ASSERT_EQ(autoList.GetItemCount(), 2);
    EXPECT_EQ(autoList.GetItemText(1, 0), L"MHIZ6");
    EXPECT_EQ(autoList.GetItemText(0, 3), L"BUY");
    EXPECT_EQ(page.List(kOCOList)->GetList().GetItemCount(), 0);
    // No function-key rule has been stored yet, so F1 is shown as disabled.
    EXPECT_EQ(Child<QLabel>(page, 1360)->text(), "Disabled");

    // The second row is picked so that the rule left over, HSIZ6, proves that the selected rule
    // was removed and not simply the first.
    ClickCell(autoList, 1, 0);
    ASSERT_EQ(page.List(kAutoOCOList)->GetSelectedRow(), 1);
    Click(page, 1364);
    ASSERT_EQ(world.rules.ocoAutoContractEntries().size(), 1u);
    EXPECT_EQ(world.rules.ocoAutoContractEntries()[0]->Contract, L"HSIZ6");
    EXPECT_EQ(autoList.GetItemCount(), 1);
    // Removing a rule writes the rule file at once, without a separate save, and posts no notice
    // to other windows.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "OrderRule.ini"));
    EXPECT_TRUE(world.bridge.posts.empty());

    // The function-key window stores the buy rule; the page shows F1 enabled on the notice.
    Click(page, 1294);
    LocalFunctionKeySettingsFrm& frame = *page.FunctionKeyWindow();
    EXPECT_TRUE(frame.isVisible());
    // The account becomes known after the window is already open, so it must be looked up when the
    // rule is set and not from a list taken at opening.
    world.agent.AddAccount(L"A1");
    QWidget& buy = *frame.Pages()[0];
    Click(buy, 1385);
    Type(Child<QLineEdit>(buy, 1247), "hsiz6");
    Type(Child<QLineEdit>(buy, 1205), "2");
    Type(Child<QComboBox>(buy, 1397)->lineEdit(), "A1");
    Click(buy, 1393);
    // The contract was typed in small letters and is stored in capitals.
    EXPECT_EQ(world.rules.getHotKeyRule(1).Contract, L"HSIZ6");
    // The rule is stored right away, but posted notices wait in the fake bridge until delivered,
    // and the page's label changes when it receives one.
    world.bridge.DeliverPosted();
    EXPECT_EQ(Child<QLabel>(page, 1360)->text(), "Enabled");
}

// "Remove" under the OCO list, with a rule whose legs are out picked: the question, and its
// answer handed to whoever follows the legs before the row goes.
TEST_F(Windows, FunctionKeyPageRemovingAPlacedOCORuleAsks) {
    auto oco = std::make_shared<OCOContractEntry>();
    oco->RefNo = L"1001";
    oco->Contract = L"HSIZ6";
    oco->Account = L"A1";
    oco->Quantity = oco->FilledQuantity = 1;
    // A waiting rule whose legs are placed still has orders out in the market, which is what makes
    // the removal ask a question.
    oco->Status = kRuleWaiting;
    oco->LegState = kLegsPlaced;
    oco->StopOrderNo = L"1003";
    oco->LimitOrderNo = L"1004";
    world.rules.addOCOContractEntry(oco);
    std::vector<bool> withdrawn;
    // The callback records the answer it is given. The vector is captured by reference and so is
    // declared ahead of the page that triggers the removal.
    world.context.setOCORuleRemoval([&withdrawn](const std::shared_ptr<OCOContractEntry>&,
                                                 bool withdraw) { withdrawn.push_back(withdraw); });
    // Set away from the default answer No, so that the true recorded below can come from nothing
    // but the Yes.
    messages.yesNo = kIdYes;
    UserFunctionKeyPage page(world.context, world.bridge, metrics);
    page.CreatePage(QRect(0, 0, 900, 660), nullptr);
    page.show();
    CListCtrlEx& list = page.List(kOCOList)->GetList();
    ASSERT_EQ(list.GetItemCount(), 1);
    ClickCell(list, 0, 1);
    Click(page, 1365);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(L"Withdraw them as the rule is removed?"), std::wstring::npos);
    // Comparing the whole vector checks two things: the callback ran exactly once, and it was told
    // to withdraw.
    EXPECT_EQ(withdrawn, std::vector<bool>{true});
    EXPECT_TRUE(world.rules.ocoContractEntries().empty());
    EXPECT_EQ(list.GetItemCount(), 0);
}

// The first and last columns inside `area` that differ from its top-left pixel; {0, -1} when
// it is blank.
std::pair<int, int> InkColumns(const QImage& image, const Rect& area) {
    // The corner pixel has to be blank for this to work, so callers keep borders and grid lines
    // out of `area`. Its right and bottom edges are exclusive.
    const ColorRef background = PixelOf(image, area.left, area.top);
    // The start values lose against any real column: the first is beyond the last x and the second
    // is below zero. Ink at x 12 and x 30 gives {12, 30}.
    std::pair<int, int> ink{area.right, -1};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (PixelOf(image, x, y) != background)
                ink = {std::min(ink.first, x), std::max(ink.second, x)};
    // The blank result makes the usual width sum come out right: -1 - 0 + 1 is 0 columns.
    return ink.second < 0 ? std::pair{0, -1} : ink;
}

// How many pixel columns `text` inks when drawn without any bound.
int InkWidth(const QFont& font, const QString& text) {
    // The image is far larger than the short captions drawn on it, and starting at x 20 leaves
    // room for a glyph that reaches left of its origin, so the measured width is not cut by an
    // edge.
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(20, 40), text);
    painter.end();
    const auto [first, last] = InkColumns(image, Rect{0, 0, 200, 60});
    return last - first + 1;
}

// Saves a picture of `widget` into $VEXA_TEST_SCREENSHOTS when that names a folder.
void SaveScreenshot(QWidget& widget, const char* name) {
    // With the variable unset nothing is grabbed. The result of save is not checked, so a folder
    // that does not exist yields no picture but does not fail the test.
    if (const char* folder = std::getenv("VEXA_TEST_SCREENSHOTS"))
        Grab(widget).save(QString(folder) + "/" + name + ".png");
}

// The side columns of both rule lists are 35 pixels wide, and the list writes a cell's text
// from 5 pixels after its left edge to 3 before its right: "SELL" and "BUY" fit whole.
TEST_F(Windows, FunctionKeyListsShowTheSideCaptionsWhole) {
    auto automatic = std::make_shared<OCOAutoContractEntry>();
    automatic->Contract = L"HSIZ6";
    automatic->Account = L"A1";
    automatic->Side = 1;  // BUY, then a SELL OCO
    automatic->Quantity = 1;
    world.rules.addOCOAutoContractEntry(automatic);
    auto oco = std::make_shared<OCOContractEntry>();
    oco->RefNo = L"1001";
    oco->Contract = L"HSIZ6";
    oco->Account = L"A1";
    oco->Side = 0;  // SELL, then a BUY OCO
    oco->Quantity = 1;
    oco->Price = 25630;
    world.rules.addOCOContractEntry(oco);
    UserFunctionKeyPage page(world.context, world.bridge, metrics);
    page.CreatePage(QRect(0, 0, 900, 660), nullptr);
    page.show();
    SaveScreenshot(page, "function-key-page");

    // Each rule shows two sides: its own and the opposite one of the OCO that follows. The buy
    // rule gives BUY in column 3 and SELL in column 6, the sell rule SELL in column 2 and BUY in
    // column 6, so both captions are tested in both lists.
    const struct {
        RuleListKind kind;
        int col;
        const wchar_t* text;
    } cells[] = {{kAutoOCOList, 3, L"BUY"},
                 {kAutoOCOList, 6, L"SELL"},
                 {kOCOList, 2, L"SELL"},
                 {kOCOList, 6, L"BUY"}};
    for (const auto& c : cells) {
        CListCtrlEx& list = page.List(c.kind)->GetList();
        ASSERT_EQ(list.GetItemText(0, c.col), c.text);
        const Rect cell = list.GetCellRect(0, c.col);
        // The remaining room is 35 - 5 - 3 = 27 pixels, and a caption wider than that would be
        // cut.
        ASSERT_EQ(cell.right - cell.left, 35) << c.col;
        // The reference text must be drawn in the list's own font, or the two ink widths could not
        // be compared.
        const QFont font =
            ToQFont(list.Style().fontFace, list.Style().fontHeight, list.Style().fontWeight);
        // The area is taken one pixel inside the cell on every side, so that grid lines are not
        // counted as ink.
        const auto [first, last] =
            InkColumns(Grab(*list.viewport()),
                       Rect{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1});
        // Drawn at another sub-pixel place, a text may ink one column more or less.
        EXPECT_GE(last - first + 1, InkWidth(font, QString::fromWCharArray(c.text)) - 1)
            << "column " << c.col << " cut";
    }
}

// The OCO list's first column tells whether each rule protects the trader: the whole of its
// number and state tag fits the room the list writes it in, in the list's own font.
TEST_F(Windows, OCOListShowsEachRulesStateWhole) {
    // The tag follows the state of the legs while a rule is waiting, with none when there are no
    // legs. Once the rule has ended it is Done, even with legs placed, as for 1005. The nine-digit
    // number with the longest tag is the widest text tried.
    const struct {
        const wchar_t* ref;
        int status, legs;
        const wchar_t* text;
    } cases[] = {
        {L"1001", kRuleWaiting, kLegsNone, L"1001"},
        {L"1002", kRuleWaiting, kLegsPlacing, L"1002<Placing>"},
        {L"1003", kRuleWaiting, kLegsPlaced, L"1003<Placed>"},
        {L"1004", kRuleWaiting, kLegsFailed, L"1004<NOT protecting>"},
        {L"1005", kRuleEnded, kLegsPlaced, L"1005<Done>"},
        {L"123456789", kRuleWaiting, kLegsFailed, L"123456789<NOT protecting>"},
    };
    for (const auto& c : cases) {
        auto oco = std::make_shared<OCOContractEntry>();
        oco->RefNo = c.ref;
        oco->Contract = L"HSIZ6";
        oco->Account = L"A1";
        oco->Quantity = 1;
        oco->Status = c.status;
        oco->LegState = c.legs;
        world.rules.addOCOContractEntry(oco);
    }
    UserFunctionKeyPage page(world.context, world.bridge, metrics);
    page.CreatePage(QRect(0, 0, 900, 660), nullptr);
    page.show();
    SaveScreenshot(page, "function-key-page-oco-states");

    CListCtrlEx& list = page.List(kOCOList)->GetList();
    // The row count has to match first, as the loop below checks the rows that are there and would
    // not notice a missing one.
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(std::size(cases)));
    ASSERT_EQ(list.GetColumnCount(), 12);
    const QFontMetrics fontMetrics(
        ToQFont(list.Style().fontFace, list.Style().fontHeight, list.Style().fontWeight));
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::wstring text = list.GetItemText(row, 0);
        // A row may match whichever case it likes, so the test does not depend on the order in
        // which the list shows the rules.
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) {
            return text == c.text;
        })) << QString::fromStdWString(text).toStdString();
        // The list writes a cell's text from 5 pixels after its left edge to 3 before its right.
        const Rect cell = list.GetCellRect(row, 0);
        // The 8 is the 5 pixels before the text plus the 3 after it. Measuring the text's advance
        // catches a caption that is too wide even if the list would shorten it when drawing.
        EXPECT_LE(fontMetrics.horizontalAdvance(QString::fromStdWString(text)),
                  cell.right - cell.left - 8)
            << QString::fromStdWString(text).toStdString() << " cut";
    }
}

// The account box of each page lists the quick-search accounts sorted ignoring case and in
// capitals; what the user typed is what Enter sees, and leaving the box picks nothing.
TEST_F(Windows, FunctionKeyAccountBoxesAreSortedCapitalsTakingWhatIsTyped) {
    // The entries have an account but no nick name or telephone, so the box can be filled from the
    // account column alone.
    for (const wchar_t* id : kDrillAccounts)
        world.settings.getAccountQuickSearchTable().add(L"", id, L"");
    LocalFunctionKeySettingsFrm frame(world.context, world.bridge);
    frame.CreateFrame(nullptr);
    frame.show();
    ASSERT_EQ(frame.Pages().size(), 2u);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        // The page's tab is brought to the front first, since a widget on a hidden tab cannot take
        // the focus or the keyboard.
        frame.findChild<QTabWidget*>("1134")->setCurrentIndex(page);
        QWidget& keys = *frame.Pages()[static_cast<std::size_t>(page)];
        ExpectAccountBox(*Child<QComboBox>(keys, 1397), *Child<QLineEdit>(keys, 1205), true);
    }
}

// Enter in a page's Account box, typed as the keyboard sends it, checks the account without a
// broadcast: a nick name (in any case) becomes its account; an unknown one is told.
TEST_F(Windows, FunctionKeyAccountEnterTakesANickNameAndTellsAnUnknownAccount) {
    // The agent knows this one account, so "ann" resolves to an account that exists while "zzz9"
    // is neither a nick name nor a known account.
    world.agent.AddAccount(L"A12345");
    world.settings.getAccountQuickSearchTable().add(L"ann", L"A12345", L"");
    LocalFunctionKeySettingsFrm frame(world.context, world.bridge);
    frame.CreateFrame(nullptr);
    frame.show();
    ASSERT_EQ(frame.Pages().size(), 2u);
    struct Case {
        int page;
        const char* typed;
        const char* shown;
        std::vector<std::wstring> told;
    };
    // Both inputs are tried on both pages because each page has an account box of its own. The
    // unknown text stays in the box, in capitals, so the user can correct it.
    const Case cases[] = {
        {0, "ann", "A12345", {}},
        {1, "ann", "A12345", {}},
        {0, "zzz9", "ZZZ9", {L"Can not find account number"}},
        {1, "zzz9", "ZZZ9", {L"Can not find account number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.typed);
        // The capture collects over the whole test, so the messages of the previous case have to
        // go before this one is compared.
        messages.texts.clear();
        frame.findChild<QTabWidget*>("1134")->setCurrentIndex(c.page);
        QComboBox* account =
            Child<QComboBox>(*frame.Pages()[static_cast<std::size_t>(c.page)], 1397);
        TypeAndEnterAsTheKeyboardSends(*account, QString::fromLatin1(c.typed));
        EXPECT_EQ(account->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(messages.texts, c.told);
        EXPECT_TRUE(world.bridge.accountsChanged.empty());
    }
}

TEST_F(Windows, FunctionKeyWindowSetAllKeysThenF1PlacesTheOrder) {
    // The 0.5 is the contract's price step, which the arrow buttons use further down.
    world.agent.AddFutures(L"HSIZ6", 0.5);
    world.agent.AddAccount(L"A1");
    world.settings.getAccountQuickSearchTable().add(L"ann", L"A1", L"");
    LocalFunctionKeySettingsFrm frame(world.context, world.bridge);
    frame.CreateFrame(nullptr);
    frame.show();
    ASSERT_EQ(frame.Pages().size(), 2u);
    EXPECT_EQ(frame.findChild<QTabWidget*>("1134")->tabText(1), "SELL");
    QWidget& buy = *frame.Pages()[0];
    EXPECT_FALSE(Child<QCheckBox>(buy, 1386)->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(buy, 1394)->isEnabled());

    // A cleared offset shows "0"; Set All Keys with quantity 0 focuses the quantity.
    Child<QLineEdit>(buy, 1387)->clear();
    EXPECT_EQ(Child<QLineEdit>(buy, 1387)->text(), "0");
    Click(buy, 1385);
    // The order price will start from the ask, to which the offset typed next is added.
    Child<QComboBox>(buy, 1395)->setCurrentIndex(2);  // Ask
    Type(Child<QLineEdit>(buy, 1387), "2");
    // Before any rule is stored the arrows step by 1, then by the typed contract's price step.
    QToolButton* limitUp = Child<QWidget>(buy, 1195)->findChild<QToolButton*>("up");
    QTest::mouseClick(limitUp, Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(buy, 1388)->text(), "1");
    Type(Child<QLineEdit>(buy, 1247), "hsiz6");
    EXPECT_EQ(Child<QLineEdit>(buy, 1247)->text(), "HSIZ6");
    // The field goes from 1 to 1.5: the contract just typed has brought its step of 0.5 into use,
    // though no rule is stored yet.
    QTest::mouseClick(limitUp, Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(buy, 1388)->text(), "1.5");
    Type(Child<QLineEdit>(buy, 1205), "0");
    QComboBox* account = Child<QComboBox>(buy, 1397);
    EXPECT_EQ(account->count(), 1);
    Type(account->lineEdit(), "ann");
    QTest::keyClick(account->lineEdit(), Qt::Key_Return);  // the nick name becomes the id
    EXPECT_EQ(account->currentText(), "A1");
    // Quantity 0 is refused as a whole: nothing is posted, the focus moves to the quantity, and
    // the stored buy rule still has no contract.
    Click(buy, 1393);
    EXPECT_TRUE(world.bridge.posts.empty());
    EXPECT_EQ(buy.focusWidget(), Child<QLineEdit>(buy, 1205));
    EXPECT_EQ(world.rules.getHotKeyRule(1).Contract, L"");

    QTest::mouseClick(Child<QWidget>(buy, 1206)->findChild<QToolButton*>("up"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(buy, 1205)->text(), "1");
    Click(buy, 1393);
    // The single entry belongs to this second press, as the refused one posted nothing.
    EXPECT_EQ(world.bridge.posts, std::vector<WParam>{4});
    // A fresh store reads the rule back from the folder, which shows that it was written to disk
    // and not just kept in memory.
    OrderRuleStore reloaded;
    reloaded.load(dir.wpath());
    EXPECT_EQ(reloaded.getHotKeyRule(1).Contract, L"HSIZ6");
    EXPECT_EQ(reloaded.getHotKeyRule(1).MarketPriceDiff, 2);

    // The offset's arrows step by the contract's price step.
    QTest::mouseClick(Child<QWidget>(buy, 1398)->findChild<QToolButton*>("up"), Qt::LeftButton);
    // One step of 0.5 on top of 2. This edit is not stored, so the 2 in the rule still decides the
    // order placed below.
    EXPECT_EQ(Child<QLineEdit>(buy, 1387)->text(), "2.5");

    // The window needs a price before a key is pressed, because the order price is worked out from
    // the ask.
    FakeUpdate update;
    auto price = std::make_shared<FakePrice>();
    price->ask = 100;
    update.prices[L"HSIZ6"] = price;
    // The pointer travels as an integer, so it is converted to the interface type first: the
    // receiver has to cast back to exactly the type that was put in.
    world.bridge.Send(WM_VEXA_PRICE_UPDATE,
                      reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)));
    // Neither the price update nor F5 places an order, so the one counted after the next key press
    // comes from F1.
    world.bridge.Send(WM_VEXA_HOTKEY, kVirtualKeyF5);
    EXPECT_TRUE(world.orders.calls.empty());
    world.bridge.Send(WM_VEXA_HOTKEY, kVirtualKeyF1);
    // Ask 100 plus the stored offset 2 gives 102; the edited 2.5 would give 102.5. Side 1 is a
    // buy, and the quantity is the 1 set with the arrow.
    ASSERT_EQ(world.orders.calls.size(), 1u);
    EXPECT_EQ(world.orders.calls[0].price, L"102");  // the stored rule, not the edit
    EXPECT_EQ(world.orders.calls[0].side, 1);
    EXPECT_EQ(world.orders.calls[0].quantity, L"1");

    // The wheel steps the fields only while the user's mouse-wheel setting is on.
    QLineEdit* quantity = Child<QLineEdit>(buy, 1205);
    // A delta of 120 is one notch of an ordinary wheel, turned up. The event is sent straight to
    // the field, so the result does not depend on where the mouse pointer is.
    auto wheelUp = [&] {
        const QPointF at(5, 5);
        QWheelEvent wheel(at, quantity->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(quantity, &wheel);
    };
    wheelUp();
    EXPECT_EQ(quantity->text(), "1");
    // The setting is changed while the window is open and works on the very next notch, so it is
    // read at each wheel event and not remembered from the start.
    world.settings.setMouseWheel(true);
    wheelUp();
    EXPECT_EQ(quantity->text(), "2");

    // Escape leaves this window open, as it does the profile page, while closing it hides it.
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_TRUE(frame.isVisible());
    frame.close();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(Windows, FunctionKeyPagesStopListeningWhenDestroyed) {
    {
        LocalFunctionKeySettingsFrm frame(world.context, world.bridge);
        frame.CreateFrame(nullptr);
        // Creating the frame registers two listeners with the bridge, as many as the window has
        // pages, without the window being shown.
        EXPECT_EQ(world.bridge.masks.size(), 2u);
    }
    // The block has destroyed the frame by now. A listener left behind would have the bridge
    // deliver messages to a page that no longer exists.
    EXPECT_TRUE(world.bridge.masks.empty());
}

}  // namespace
}  // namespace vexa_test
