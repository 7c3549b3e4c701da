#pragma once
#include <list>
#include <string>

#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCallbackHandler.h"

// The list control's cell input as a plain state machine: the current, selected and hot cell,
// the in-place edit box and drop-down list. The widget turns its events into the calls below
// and carries out what the machine asks of its host; tests drive it with a fake host.
namespace dorvane::vexa::frontend {

class ListInputHost {
public:
    virtual ~ListInputHost() = default;
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;  // header items; -1 without a header
    virtual std::wstring CellText(int row, int col) const = 0;
    virtual ItemData RowData(int row) const = 0;
    virtual void SetCellText(int row, int col, const std::wstring& text) = 0;
    virtual void RepaintRow(int row) = 0;
    virtual void DeselectRow(int row) = 0;
    // Over the cell, holding `text`, focused, caret after the text.
    virtual void ShowEditBox(int row, int col, const std::wstring& text) = 0;
    virtual void HideEditBox() = 0;
    virtual std::wstring EditBoxText() const = 0;
    // Over the cell with these items, `selected` chosen (-1 none), focused.
    virtual void ShowComboList(int row, int col, const std::list<std::wstring>& items,
                               int selected) = 0;
    virtual void HideComboList() = 0;
    virtual std::wstring ComboText() const = 0;
    virtual int ComboCurrentIndex() const = 0;
};

enum class ListKey { Escape, Return, Left, Right, Up, Down, Other };
enum class EditorKind { None, EditBox, ComboList };

// A mouse position over the list: the hit cell (-1 where none), the position and the cell's
// rectangle in the parent window's coordinates.
struct ListMouseMove {
    int row = -1;
    int col = -1;
    Point inParent;
    Rect cellInParent;
};

class ListInput {
public:
    // The style as the list keeps it (see EffectiveListStyle).
    ListInput(const ListCtrlStyle& style, ListCallbackHandler& handler, ListInputHost& host);

    // A left press or double click on the list at the hit cell; true consumes it.
    bool MouseButton(int row, int col, bool doubleClick);
    // A key on the list itself; true consumes it.
    bool ListKeyDown(ListKey key);
    // Keys and events of the edit box; true consumes the key.
    bool EditBoxKey(ListKey key);
    void EditBoxMouseMove();
    void EditBoxFocusLost();
    // Keys and events of the drop-down list.
    bool ComboKey(ListKey key);
    void ComboSelectionChanged();
    void ComboFocusLost();
    void ListFocusLost();
    void MouseMove(const ListMouseMove& move);

    bool BeginCellEdit(int row, int col);
    void NotifyCellChange(int row, int col, bool doubleClick, bool editorOpened);

    int CurrentRow() const { return currentRow_; }
    int CurrentCol() const { return currentCol_; }
    int SelectedRow() const { return selectedRow_; }
    int SelectedCol() const { return selectedCol_; }
    int HotRow() const { return hotRow_; }
    int HotCol() const { return hotCol_; }
    bool NoEditorOpen() const { return noEditorOpen_; }
    EditorKind OpenEditor() const { return editor_; }
    void ResetSelection() { selectedRow_ = selectedCol_ = -1; }

private:
    void Commit(const std::wstring& typed);
    void CloseEditBox();

    const ListCtrlStyle& style_;
    ListCallbackHandler& handler_;
    ListInputHost& host_;
    bool noEditorOpen_ = true;
    int currentRow_ = -1, currentCol_ = -1;
    int selectedRow_ = -1, selectedCol_ = -1;
    bool openingEditor_ = false;
    int hotRow_ = -1, hotCol_ = -1;
    EditorKind editor_ = EditorKind::None;
    // The edit box's cell and its text from before it opened: a commit made by a mouse move
    // is taken back when the user then presses Escape.
    int editRow_ = -1, editCol_ = -1;
    std::wstring valueBeforeEdit_;
    bool committedByMove_ = false;
    int movedRow_ = -1, movedCol_ = -1;
};

// The style a list keeps: the in-place edit box needs cell colours and excludes the combo.
ListCtrlStyle EffectiveListStyle(ListCtrlStyle style);

}  // namespace dorvane::vexa::frontend
