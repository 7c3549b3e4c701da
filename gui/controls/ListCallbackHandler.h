#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "gui/controls/UIMetrics.h"

class QPainter;
class QFont;

// The questions a list control asks its owner, one virtual operation per slot with a default,
// so an owner overrides only what it needs. Formats are DrawText flag sets; rectangles are in
// the list's viewport (rows start at y 0 below the header).
namespace dorvane::vexa::frontend {

using ItemData = std::intptr_t;

// A font as the owner names it: face, CreateFontW height, weight.
struct FontSpec {
    std::wstring face;
    int height = 0;
    int weight = 0;
    bool operator==(const FontSpec&) const = default;
};

class ListCallbackHandler {
public:
    virtual ~ListCallbackHandler() = default;

    virtual ColorRef GetRowBkColor(int /*row*/, ItemData) { return 0xFFFFFF; }
    virtual ColorRef GetSelectedRowBkColor(int /*row*/, ItemData) { return 0xFF0000; }
    virtual ColorRef GetCellTextColor(int /*row*/, int /*col*/, ItemData) { return 0; }
    virtual ColorRef GetHeaderTextColor(int /*col*/) { return 0; }
    virtual int GetHeaderTextFormat(int /*col*/, int offered) { return offered; }
    virtual int GetCellTextFormat(int /*row*/, int /*col*/, ItemData, int offered) {
        return offered;
    }
    virtual ColorRef GetCurrentCellBkColor(int /*row*/, int /*col*/, ItemData) { return 0xFF0000; }
    virtual void OnCellSelected(int /*row*/, int /*col*/, ItemData, const std::wstring& /*text*/) {}
    virtual void OnHeaderClicked(int /*col*/) {}
    virtual void OnCellActivated(int /*row*/, int /*col*/, ItemData, const std::wstring& /*text*/) {
    }
    // True writes `accepted` into the cell.
    virtual bool OnCellEdited(int /*row*/, int /*col*/, ItemData, const std::wstring& typed,
                              std::wstring& accepted) {
        accepted = typed;
        return true;
    }
    virtual ColorRef GetCellBkColor(int /*row*/, int /*col*/, ItemData) { return 0xFFFFFF; }
    virtual bool IsComboCell(int /*row*/, int /*col*/, ItemData) { return false; }
    virtual bool GetComboItems(int /*row*/, int /*col*/, ItemData, std::list<std::wstring>&) {
        return false;
    }
    // `col` is the resized column, or -1 after a horizontal scroll; one rectangle per column,
    // already shifted by the scroll position.
    virtual void OnColumnsLaidOut(int /*col*/, const std::vector<Rect>& /*columns*/) {}
    // Owner-side switches; the list never calls them.
    virtual void SetHeaderHighlight(bool) {}
    virtual void SetOwnRowFont(bool) {}
    virtual bool GetRowFont(int /*row*/, FontSpec& /*font*/) { return false; }
    // Asked first when the style's ownerDrawRows is set; true means the row is complete.
    virtual bool DrawRow(QPainter* /*painter*/, int /*row*/, const Rect& /*rowRect*/,
                         const QFont& /*rowFont*/) {
        return false;
    }
    virtual void OnMouseOverCell(int /*x*/, int /*y*/, int /*hotRow*/, int /*hotCol*/, ItemData,
                                 const Rect& /*cellRect*/) {}
    virtual ColorRef GetHotCellBkColor(int /*row*/, int /*col*/, ItemData) { return 0xFEDFA0; }
};

// The texts of an owner-data list: asked only for cells being painted or read.
class ListDisplayInfoSource {
public:
    virtual ~ListDisplayInfoSource() = default;
    virtual void OnGetDispInfo(int row, int col, std::wstring& text) = 0;
    virtual ItemData GetRowData(int /*row*/) { return 0; }
};

}  // namespace dorvane::vexa::frontend
