/*
 * Turns clicks, keys, focus changes and mouse moves into a current cell, an open editor and calls
 * to the owner's handler. A click or an arrow key first moves the current cell, then tries to open
 * an editor there, then reports the change. Edited text goes to the handler first, and only the
 * text it accepts is written back through the host. The current cell and noEditorOpen_ tie these
 * steps together: a commit writes to the current cell, so that cell has to survive the list losing
 * the focus to its own editor.
 */
#include "gui/controls/ListInput.h"

#include "gui/controls/ListPaintPlan.h"

namespace dorvane::vexa::frontend {

// The style comes in by value, so the caller's own copy keeps its flags. Dropping inPlaceCombo
// also keeps ComboFocusLost idle for a list with an edit box.
ListCtrlStyle EffectiveListStyle(ListCtrlStyle style) {
    if (style.inPlaceEdit) {
        style.cellColors = true;
        style.inPlaceCombo = false;
    }
    return style;
}

// Only references are kept: style, handler and host must outlive this object, and a later change
// to the style counts from the next call.
ListInput::ListInput(const ListCtrlStyle& style, ListCallbackHandler& handler, ListInputHost& host)
    : style_(style), handler_(handler), host_(host) {}

bool ListInput::MouseButton(int row, int col, bool doubleClick) {
    // Any negative row is stored as -1, so the current row has a single value for "no cell".
    currentRow_ = row < 0 ? -1 : row;
    currentCol_ = col;
    selectedRow_ = currentRow_;
    selectedCol_ = currentCol_;
    const bool opened = BeginCellEdit(currentRow_, currentCol_);
    NotifyCellChange(currentRow_, currentCol_, doubleClick, opened);
    return opened;
}

// Moves one cell at a time and stops at the edges. With 3 columns and column 2 current, Right
// fails the test 2 < 2 and returns false. A successful move is consumed only when it opened an
// editor.
bool ListInput::ListKeyDown(ListKey key) {
    if (key == ListKey::Escape) return true;  // the owner's dialog does not close on it
    const int rows = host_.RowCount();
    const int columns = host_.ColumnCount();
    const int oldRow = currentRow_, oldCol = currentCol_;
    bool moved = false;
    switch (key) {
        case ListKey::Left:
            if (currentCol_ > 0) --currentCol_, moved = true;
            break;
        case ListKey::Right:
            if (currentCol_ < columns - 1) ++currentCol_, moved = true;
            break;
        case ListKey::Up:
            if (currentRow_ > 0) --currentRow_, moved = true;
            break;
        case ListKey::Down:
            if (currentRow_ < rows - 1) ++currentRow_, moved = true;
            break;
        default:
            break;
    }
    if (!moved) return false;
    selectedRow_ = currentRow_;
    selectedCol_ = currentCol_;
    const bool opened = BeginCellEdit(currentRow_, currentCol_);
    // currentRow_ has already moved, so the old row is passed for NotifyCellChange to repaint the
    // row that was left.
    NotifyCellChange(oldRow, oldCol, false, opened);
    return opened;
}

bool ListInput::BeginCellEdit(int row, int col) {
    bool opened = false;
    // Showing an editor moves the focus. EditBoxFocusLost ignores a loss while this is set, so the
    // box is not closed while it is still opening.
    openingEditor_ = true;
    // A click outside the cells (or before any column exists) opens nothing; the list stays
    // usable and no invisible editor holds the focus.
    if (noEditorOpen_ && row >= 0 && col >= 0) {
        std::wstring text = host_.CellText(row, col);
        if (text.size() > kMaxCellText) text.resize(kMaxCellText);
        if (style_.inPlaceEdit) {
            // Set before ShowEditBox, because the list can lose its focus to the box and
            // ListFocusLost keeps the current cell only while this is false.
            noEditorOpen_ = false;
            editor_ = EditorKind::EditBox;
            editRow_ = row;
            editCol_ = col;
            valueBeforeEdit_ = text;
            committedByMove_ = false;
            host_.ShowEditBox(row, col, text);
            opened = true;
        } else if (style_.inPlaceCombo) {
            std::list<std::wstring> items;
            const bool answer = handler_.GetComboItems(row, col, host_.RowData(row), items);
            // Without a list from the handler the state stays closed, and the caller goes on to
            // report an ordinary selection.
            noEditorOpen_ = !answer;
            if (answer) {
                int selected = -1, index = 0;
                for (const std::wstring& item : items) {
                    // Items A, B, A with cell text A end at index 2.
                    if (item == text) selected = index;  // the last equal item wins
                    ++index;
                }
                editor_ = EditorKind::ComboList;
                host_.ShowComboList(row, col, items, selected);
                opened = true;
            }
        }
    }
    // Cleared on every path, so a later focus loss of an open editor still closes it.
    openingEditor_ = false;
    return opened;
}

void ListInput::NotifyCellChange(int row, int col, bool doubleClick, bool editorOpened) {
    (void)col;
    // With rowSelectColors and no cellColors, PlanRow colours a row by its selection and not by
    // the current cell, so moving the cell needs no repaint here.
    const bool repaintRows = style_.cellColors || !style_.rowSelectColors;
    if (row >= 0 && row != currentRow_ && repaintRows) host_.RepaintRow(row);
    // When an editor has opened, the handler is not told of a selection or activation.
    if (editorOpened || currentRow_ < 0 || currentCol_ < 0) return;
    if (repaintRows) host_.RepaintRow(currentRow_);
    const std::wstring text = host_.CellText(currentRow_, currentCol_);
    const ItemData data = host_.RowData(currentRow_);
    if (doubleClick) {
        handler_.OnCellActivated(currentRow_, currentCol_, data, text);
    } else {
        handler_.OnCellSelected(currentRow_, currentCol_, data, text);
    }
}

// The handler may put a text other than the typed one into accepted. If it answers false, the cell
// keeps its text.
void ListInput::Commit(const std::wstring& typed) {
    if (currentRow_ < 0 || currentCol_ < 0) return;  // no cell to write into
    std::wstring accepted;
    if (handler_.OnCellEdited(currentRow_, currentCol_, host_.RowData(currentRow_), typed,
                              accepted)) {
        host_.SetCellText(currentRow_, currentCol_, accepted);
    }
}

void ListInput::CloseEditBox() {
    host_.HideEditBox();
    noEditorOpen_ = true;
    editor_ = EditorKind::None;
    committedByMove_ = false;
}

bool ListInput::EditBoxKey(ListKey key) {
    if (key == ListKey::Escape) {
        // Read before CloseEditBox, which clears committedByMove_. The old text goes back through
        // OnCellEdited so that the handler can undo its own data as well; if it refuses, the cell
        // keeps the text the mouse move stored.
        const bool restore = committedByMove_;
        const int row = movedRow_, col = movedCol_;
        CloseEditBox();
        if (restore) {
            std::wstring accepted;
            if (handler_.OnCellEdited(row, col, host_.RowData(row), valueBeforeEdit_, accepted)) {
                host_.SetCellText(row, col, accepted);
            }
        }
        return true;
    }
    if (key == ListKey::Return) {
        Commit(host_.EditBoxText());
        CloseEditBox();
        return true;
    }
    return false;
}

// Stores the text typed so far and leaves the box open. The cell is remembered only when the
// handler accepts, so after a refusal Escape has nothing new to take back.
void ListInput::EditBoxMouseMove() {
    if (editor_ != EditorKind::EditBox || currentRow_ < 0 || currentCol_ < 0) return;
    std::wstring accepted;
    if (handler_.OnCellEdited(currentRow_, currentCol_, host_.RowData(currentRow_),
                              host_.EditBoxText(), accepted)) {
        host_.SetCellText(currentRow_, currentCol_, accepted);
        committedByMove_ = true;
        movedRow_ = currentRow_;
        movedCol_ = currentCol_;
    }
}

// Closes without a commit: text typed since the last accepted mouse move is dropped.
void ListInput::EditBoxFocusLost() {
    if (style_.inPlaceEdit && !openingEditor_ && editor_ == EditorKind::EditBox) CloseEditBox();
}

bool ListInput::ComboKey(ListKey key) {
    if (key == ListKey::Escape) {
        host_.HideComboList();
        return true;
    }
    if (key == ListKey::Return) {
        Commit(host_.ComboText());
        host_.HideComboList();
        return true;
    }
    return false;
}

void ListInput::ComboSelectionChanged() {
    noEditorOpen_ = true;
    editor_ = EditorKind::None;
    // Index -1 means no item is chosen, so there is nothing to commit.
    if (host_.ComboCurrentIndex() == -1) return;
    Commit(host_.ComboText());
    host_.HideComboList();
}

void ListInput::ComboFocusLost() {
    if (!style_.inPlaceCombo) return;
    host_.HideComboList();
    noEditorOpen_ = true;
    if (editor_ == EditorKind::ComboList) editor_ = EditorKind::None;
}

void ListInput::ListFocusLost() {
    if (currentRow_ >= 0) {
        host_.DeselectRow(currentRow_);
        host_.RepaintRow(currentRow_);
        // With an editor open the cell is kept, since Commit still needs it. selectedRow_ is left
        // alone in both cases, so SelectedRow() can still name a row after the focus has gone.
        if (noEditorOpen_) currentRow_ = currentCol_ = -1;
    }
    if (style_.hotCellTracking) {
        if (hotRow_ >= 0) host_.RepaintRow(hotRow_);
        hotRow_ = hotCol_ = -1;
    }
}

void ListInput::MouseMove(const ListMouseMove& move) {
    Rect cellRect;
    if (style_.hotCellTracking) {
        if (move.row >= 0 && move.col >= 0) {
            cellRect = move.cellInParent;
            int oldRow = -1, oldCol = -1;
            if (hotRow_ != move.row || hotCol_ != move.col) {
                oldRow = hotRow_;
                oldCol = hotCol_;
                // Cleared before the repaint request, so the old row is not drawn with a hot cell
                // any more.
                hotRow_ = -1;
                if (oldRow >= 0) host_.RepaintRow(oldRow);
            }
            hotRow_ = move.row;
            hotCol_ = move.col;
            if (hotRow_ != oldRow || hotCol_ != oldCol) host_.RepaintRow(hotRow_);
        } else if (hotRow_ >= 0) {
            host_.RepaintRow(hotRow_);
            hotRow_ = -1;
        }
    }
    // Reported on every move, even without hot tracking. Row -1 with data 0 means no hot cell;
    // test the row, because hotCol_ can keep its last value.
    handler_.OnMouseOverCell(move.inParent.x, move.inParent.y, hotRow_, hotCol_,
                             hotRow_ >= 0 ? host_.RowData(hotRow_) : 0, cellRect);
}

}  // namespace dorvane::vexa::frontend
