// The list control's input rules as transitions of the plain state machine.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "gui/controls/ListInput.h"

namespace {

using namespace dorvane::vexa::frontend;

// A 3 x 3 list whose cells hold "r<row>c<col>"; every call the machine makes is logged.
struct Recorder : ListInputHost, ListCallbackHandler {
    // One log for the host calls and the owner callbacks, so a test can check the order between
    // them, such as OnCellEdited before the cell is written.
    std::vector<std::string> log;
    std::map<std::pair<int, int>, std::wstring> cells;
    // These stand for what the boxes contain. ShowEditBox fills editText with the cell's text, and
    // a case then overwrites it to play the typing; comboText is set by the case alone.
    std::wstring editText, comboText;
    int comboIndex = -1;
    bool accept = true;
    std::list<std::wstring> comboItems;
    // Decides the answer of GetComboItems. While false the cell counts as having no combo, even
    // though the items are handed over.
    bool offerCombo = false;

    Recorder() {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                cells[{r, c}] = L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c);
    }
    static std::string N(const std::wstring& s) { return std::string(s.begin(), s.end()); }
    void Log(std::string s) { log.push_back(std::move(s)); }

    int RowCount() const override { return 3; }
    int ColumnCount() const override { return 3; }
    std::wstring CellText(int row, int col) const override {
        // A lookup that adds nothing: a cell outside the map reads as empty text.
        auto it = cells.find({row, col});
        return it == cells.end() ? std::wstring() : it->second;
    }
    // Ten times the row, so that the data in a log entry cannot be mistaken for the row number:
    // row 2 carries 20.
    ItemData RowData(int row) const override { return row * 10; }
    void SetCellText(int row, int col, const std::wstring& text) override {
        // The write is kept as well as logged, so after a commit the machine reads the new text
        // from the cell and must itself remember the old one.
        cells[{row, col}] = text;
        Log("set " + std::to_string(row) + "," + std::to_string(col) + "=" + N(text));
    }
    void RepaintRow(int row) override { Log("repaint " + std::to_string(row)); }
    void DeselectRow(int row) override { Log("deselect " + std::to_string(row)); }
    void ShowEditBox(int row, int col, const std::wstring& text) override {
        editText = text;
        Log("edit " + std::to_string(row) + "," + std::to_string(col) + "=" + N(text));
    }
    // Only logged: the text of the box stays readable after it is hidden.
    void HideEditBox() override { Log("hide edit"); }
    std::wstring EditBoxText() const override { return editText; }
    void ShowComboList(int row, int col, const std::list<std::wstring>& items,
                       int selected) override {
        // Opening the list overwrites the index, so a case that plays a choice has to set
        // comboIndex after the click that opens it.
        comboIndex = selected;
        Log("combo " + std::to_string(row) + "," + std::to_string(col) + " items " +
            std::to_string(items.size()) + " sel " + std::to_string(selected));
    }
    void HideComboList() override { Log("hide combo"); }
    std::wstring ComboText() const override { return comboText; }
    int ComboCurrentIndex() const override { return comboIndex; }

    void OnCellSelected(int row, int col, ItemData data, const std::wstring& text) override {
        Log("selected " + std::to_string(row) + "," + std::to_string(col) + " " +
            std::to_string(data) + " " + N(text));
    }
    void OnCellActivated(int row, int col, ItemData, const std::wstring& text) override {
        Log("activated " + std::to_string(row) + "," + std::to_string(col) + " " + N(text));
    }
    bool OnCellEdited(int row, int col, ItemData, const std::wstring& typed,
                      std::wstring& accepted) override {
        Log("edited " + std::to_string(row) + "," + std::to_string(col) + " " + N(typed));
        // The typed text is passed on unchanged; only the returned flag decides whether the
        // machine writes it.
        accepted = typed;
        return accept;
    }
    bool GetComboItems(int row, int col, ItemData, std::list<std::wstring>& items) override {
        Log("items? " + std::to_string(row) + "," + std::to_string(col));
        items = comboItems;
        return offerCombo;
    }
    void OnMouseOverCell(int x, int y, int hotRow, int hotCol, ItemData data,
                         const Rect& cell) override {
        // Of the rectangle only left and right are logged, enough to tell a real cell from an
        // empty one, which reads 0-0.
        Log("over " + std::to_string(x) + "," + std::to_string(y) + " hot " +
            std::to_string(hotRow) + "," + std::to_string(hotCol) + " " + std::to_string(data) +
            " rect " + std::to_string(cell.left) + "-" + std::to_string(cell.right));
    }
};

// Separate bits, so a case can combine them; 0 means no editor, no hot tracking and no row
// selection colours.
enum Option { kEdit = 1, kCombo = 2, kHot = 4, kRowSelect = 8 };

// One case: setup brings a new machine to the starting state, act does the step under test, and
// expected lists, in order, every call that act alone may cause.
struct Transition {
    const char* name;
    int options;
    std::function<void(ListInput&, Recorder&)> setup;  // before the log is cleared
    std::function<void(ListInput&, Recorder&)> act;
    std::vector<std::string> expected;
};

ListCtrlStyle StyleOf(int options) {
    ListCtrlStyle style = MakeStandardListStyle();
    style.cellColors = false;
    // Each masked bit becomes a bool, so options of 4 turn on hotCellTracking and leave the other
    // three off.
    style.inPlaceEdit = options & kEdit;
    style.inPlaceCombo = options & kCombo;
    style.hotCellTracking = options & kHot;
    style.rowSelectColors = options & kRowSelect;
    return EffectiveListStyle(style);
}

// The setup of cases that start from an untouched machine, with no current cell and no editor.
void Nothing(ListInput&, Recorder&) {}

TEST(ListInput, Transitions) {
    const Transition table[] = {
        {"click opens the edit box, consumed, no selection call",
         kEdit,
         Nothing,
         [](ListInput& in, Recorder&) { EXPECT_TRUE(in.MouseButton(1, 2, false)); },
         {"edit 1,2=r1c2"}},
        {"click on another cell while editing selects it, no second editor",
         kEdit,
         [](ListInput& in, Recorder&) { in.MouseButton(1, 2, false); },
         [](ListInput& in, Recorder&) { EXPECT_FALSE(in.MouseButton(0, 0, false)); },
         {"repaint 0", "selected 0,0 0 r0c0"}},
        {"the editor's focus loss then closes it without writing",
         kEdit,
         [](ListInput& in, Recorder& r) {
             in.MouseButton(1, 2, false);
             in.MouseButton(0, 0, false);
             // Typed after the box was opened on 1,2 and the click went to 0,0. The text must not
             // turn up in the log, since losing the focus hides the box and discards it.
             r.editText = L"typed";
         },
         [](ListInput& in, Recorder&) { in.EditBoxFocusLost(); },
         {"hide edit"}},
        {"Enter commits through OnCellEdited",
         kEdit,
         [](ListInput& in, Recorder& r) {
             in.MouseButton(1, 2, false);
             // Has to follow the click, because opening the box sets editText back to the cell's
             // text.
             r.editText = L"new";
         },
         [](ListInput& in, Recorder&) { EXPECT_TRUE(in.EditBoxKey(ListKey::Return)); },
         {"edited 1,2 new", "set 1,2=new", "hide edit"}},
        {"Enter refused by the owner leaves the cell and closes",
         kEdit,
         [](ListInput& in, Recorder& r) {
             in.MouseButton(1, 2, false);
             r.editText = L"new";
             // The owner is still asked, but its refusal leaves out the "set" entry; the box
             // closes all the same.
             r.accept = false;
         },
         [](ListInput& in, Recorder&) { in.EditBoxKey(ListKey::Return); },
         {"edited 1,2 new", "hide edit"}},
        {"Escape drops the typed text",
         kEdit,
         [](ListInput& in, Recorder& r) {
             in.MouseButton(1, 2, false);
             r.editText = L"new";
         },
         [](ListInput& in, Recorder&) { EXPECT_TRUE(in.EditBoxKey(ListKey::Escape)); },
         {"hide edit"}},
        {"a mouse move commits; Escape then restores the value from before",
         kEdit,
         [](ListInput& in, Recorder& r) {
             in.MouseButton(1, 2, false);
             r.editText = L"moved";
         },
         [](ListInput& in, Recorder&) {
             // The move commits without closing the box. Escape then hides it and puts back r1c2,
             // and this restore goes through OnCellEdited like any other edit, so the owner hears
             // of both changes.
             in.EditBoxMouseMove();
             in.EditBoxKey(ListKey::Escape);
         },
         {"edited 1,2 moved", "set 1,2=moved", "hide edit", "edited 1,2 r1c2", "set 1,2=r1c2"}},
        {"a mouse-move commit stays after a focus loss",
         kEdit,
         [](ListInput& in, Recorder& r) {
             in.MouseButton(1, 2, false);
             r.editText = L"moved";
         },
         [](ListInput& in, Recorder&) {
             in.EditBoxMouseMove();
             // After the move the text is already in the cell, so the focus loss only hides the
             // box: no second commit and no restore.
             in.EditBoxFocusLost();
         },
         {"edited 1,2 moved", "set 1,2=moved", "hide edit"}},
        {"Escape on the list is swallowed",
         0,
         Nothing,
         [](ListInput& in, Recorder&) { EXPECT_TRUE(in.ListKeyDown(ListKey::Escape)); },
         {}},
        {"right on the last column and down on the last row do nothing",
         0,
         [](ListInput& in, Recorder&) { in.MouseButton(2, 2, false); },
         [](ListInput& in, Recorder&) {
             // False leaves the key unconsumed. At the edge of the list the machine neither moves
             // nor notifies, and the current cell stays 2,2.
             EXPECT_FALSE(in.ListKeyDown(ListKey::Right));
             EXPECT_FALSE(in.ListKeyDown(ListKey::Down));
             EXPECT_EQ(in.CurrentRow(), 2);
             EXPECT_EQ(in.CurrentCol(), 2);
         },
         {}},
        {"an arrow step notifies with the new cell and repaints the old row",
         0,
         [](ListInput& in, Recorder&) { in.MouseButton(1, 1, false); },
         [](ListInput& in, Recorder&) {
             // Unconsumed although the step is made. From 1,1 the current cell goes to 0,1: the
             // old row is repainted, then the new one, and the owner is told last.
             EXPECT_FALSE(in.ListKeyDown(ListKey::Up));
             EXPECT_EQ(in.SelectedRow(), 0);
         },
         {"repaint 1", "repaint 0", "selected 0,1 0 r0c1"}},
        {"an arrow step opens the edit box on the new cell",
         kEdit,
         [](ListInput& in, Recorder&) {
             in.MouseButton(1, 1, false);
             // The click opened an editor on 1,1. Escape closes it but keeps the cell current,
             // which is why Left then lands on 1,0. There the key opens the editor and is
             // consumed, with no selection call.
             in.EditBoxKey(ListKey::Escape);
         },
         [](ListInput& in, Recorder&) { EXPECT_TRUE(in.ListKeyDown(ListKey::Left)); },
         {"edit 1,0=r1c0"}},
        {"double click without editors: selected, then activated",
         0,
         Nothing,
         [](ListInput& in, Recorder&) {
             in.MouseButton(2, 1, false);
             // A double click arrives as an ordinary press followed by one flagged as double. The
             // second repaints the row again but reports an activation in place of another
             // selection.
             in.MouseButton(2, 1, true);
         },
         {"repaint 2", "selected 2,1 20 r2c1", "repaint 2", "activated 2,1 r2c1"}},
        {"selection row mode repaints nothing",
         kRowSelect,
         Nothing,
         [](ListInput& in, Recorder&) { in.MouseButton(2, 1, false); },
         {"selected 2,1 20 r2c1"}},
        {"a click below the last row notifies nothing",
         0,
         Nothing,
         [](ListInput& in, Recorder&) {
             // Row -1 stands for a click that hit no row: it is not consumed and no cell becomes
             // current.
             EXPECT_FALSE(in.MouseButton(-1, 0, false));
             EXPECT_EQ(in.CurrentRow(), -1);
         },
         {}},
        {"a cell without combo items opens nothing and is selected",
         kCombo,
         Nothing,
         [](ListInput& in, Recorder&) { EXPECT_FALSE(in.MouseButton(0, 1, false)); },
         {"items? 0,1", "repaint 0", "selected 0,1 0 r0c1"}},
        {"the combo selects the last item equal to the cell text",
         kCombo,
         [](ListInput&, Recorder& r) {
             r.offerCombo = true;
             // Items 0 and 2 equal the cell's text and item 3 differs only in case. Selecting 2
             // shows that the last match wins and that case counts.
             r.comboItems = {L"r0c1", L"x", L"r0c1", L"R0C1"};
         },
         [](ListInput& in, Recorder&) { EXPECT_TRUE(in.MouseButton(0, 1, false)); },
         {"items? 0,1", "combo 0,1 items 4 sel 2"}},
        {"choosing a combo item commits at once",
         kCombo,
         [](ListInput& in, Recorder& r) {
             r.offerCombo = true;
             r.comboItems = {L"a", L"b"};
             in.MouseButton(0, 1, false);
             // Set after the click, since ShowComboList has just stored the index it was opened
             // with.
             r.comboIndex = 1;
             r.comboText = L"b";
         },
         [](ListInput& in, Recorder&) {
             in.ComboSelectionChanged();
             EXPECT_TRUE(in.NoEditorOpen());
         },
         {"edited 0,1 b", "set 0,1=b", "hide combo"}},
        {"Escape in the combo closes it without writing",
         kCombo,
         [](ListInput& in, Recorder& r) {
             r.offerCombo = true;
             r.comboItems = {L"a"};
             in.MouseButton(0, 1, false);
         },
         [](ListInput& in, Recorder&) {
             EXPECT_TRUE(in.ComboKey(ListKey::Escape));
             // Hiding the combo takes the focus from it, so a focus loss follows Escape. It hides
             // the combo a second time, which the expected log allows, and writes nothing.
             in.ComboFocusLost();
             EXPECT_TRUE(in.NoEditorOpen());
         },
         {"hide combo", "hide combo"}},
        {"focus loss without an editor clears the current cell",
         0,
         [](ListInput& in, Recorder&) { in.MouseButton(1, 1, false); },
         [](ListInput& in, Recorder&) {
             // With no editor open the focus has really left the list, so the current cell is
             // given up after its row is deselected and repainted.
             in.ListFocusLost();
             EXPECT_EQ(in.CurrentRow(), -1);
         },
         {"deselect 1", "repaint 1"}},
        {"focus loss to the editor keeps the current cell",
         kEdit,
         [](ListInput& in, Recorder&) { in.MouseButton(1, 1, false); },
         [](ListInput& in, Recorder&) {
             // The same calls are logged as without an editor, but the cell stays current, because
             // the open box still belongs to it.
             in.ListFocusLost();
             EXPECT_EQ(in.CurrentRow(), 1);
         },
         {"deselect 1", "repaint 1"}},
        {"the hot cell follows the mouse",
         kHot,
         Nothing,
         [](ListInput& in, Recorder&) {
             // Each move carries the row, the column, the mouse position and the cell's rectangle.
             // Moving within a cell repaints its row once and reports again; going from row 1 to
             // row 2 repaints both, the old one first. The last move hits no cell: row 2 is
             // repainted, and the report has row -1, column 0 and no data.
             in.MouseMove({1, 2, {50, 60}, {80, 17, 120, 34}});
             in.MouseMove({1, 2, {51, 60}, {80, 17, 120, 34}});
             in.MouseMove({2, 0, {5, 70}, {0, 34, 40, 51}});
             in.MouseMove({-1, -1, {5, 200}, {}});
         },
         {"repaint 1", "over 50,60 hot 1,2 10 rect 80-120", "repaint 1",
          "over 51,60 hot 1,2 10 rect 80-120", "repaint 1", "repaint 2",
          "over 5,70 hot 2,0 20 rect 0-40", "repaint 2", "over 5,200 hot -1,0 0 rect 0-0"}},
        {"without hot tracking a move reports an empty rectangle",
         0,
         Nothing,
         [](ListInput& in, Recorder&) {
             // The position is still reported, but the cell under it is not: the hot cell stays
             // -1,-1, the data is 0 and no row is repainted.
             in.MouseMove({1, 2, {50, 60}, {80, 17, 120, 34}});
         },
         {"over 50,60 hot -1,-1 0 rect 0-0"}},
    };
    for (const Transition& t : table) {
        // Names the case in any failure, as all of them share the same assertion below.
        SCOPED_TRACE(t.name);
        // A new recorder and a new machine for each case, so no cell text, open editor or current
        // cell carries over.
        Recorder recorder;
        const ListCtrlStyle style = StyleOf(t.options);
        // The recorder is passed twice, as the host that is driven and as the owner that is
        // notified, which brings both kinds of call into one log.
        ListInput input(style, recorder, recorder);
        t.setup(input, recorder);
        // Drops the calls made by the setup, so expected describes only the step under test.
        recorder.log.clear();
        t.act(input, recorder);
        // Compares the whole log, so an extra, missing or reordered call fails the case.
        EXPECT_EQ(recorder.log, t.expected);
    }
}

}  // namespace
