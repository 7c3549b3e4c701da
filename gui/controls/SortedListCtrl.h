#pragma once
#include <QFont>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/ListCtrlEx.h"

class QLabel;

// CSortedListCtrl: a CListCtrlEx below a band of column-group captions that follow the
// columns when they are resized or scrolled. The owner answers a smaller callback; the inner
// list's other questions get the list's defaults. Stored rows are kept in ascending order of
// their first text; owner-data rows come in the owner's order. A header click changes nothing.
namespace dorvane::vexa::frontend {

// Create's extra list style for an owner-data list.
inline constexpr int kListOwnerData = 0x1000;

class CSortedListCtrl : public QWidget {
public:
    class DataControlCallBack {
    public:
        virtual ~DataControlCallBack() = default;
        virtual ColorRef GetRowBkColor(int /*row*/, ItemData) { return 0xFFFFFF; }
        virtual ColorRef GetSelectedRowBkColor(int /*row*/, ItemData) { return 0xFF0000; }
        virtual ColorRef GetCellTextColor(int /*row*/, int /*col*/, ItemData) { return 0; }
        virtual ColorRef GetHeaderTextColor(int /*col*/) { return 0; }
        virtual int GetHeaderTextFormat(int /*col*/, int offered) { return offered; }
        virtual ColorRef GetCurrentCellBkColor(int /*row*/, int /*col*/, ItemData) {
            return 0xFF0000;
        }
        virtual void OnCellSelected(int /*row*/, int /*col*/, ItemData, const std::wstring&) {}
        virtual void OnCellActivated(int /*row*/, int /*col*/, ItemData, const std::wstring&) {}
        virtual bool OnCellEdited(int /*row*/, int /*col*/, ItemData, const std::wstring& typed,
                                  std::wstring& accepted) {
            accepted = typed;
            return true;
        }
        virtual int GetCellTextFormat(int /*row*/, int /*col*/, ItemData, int offered) {
            return offered;
        }
        virtual ColorRef GetCellBkColor(int /*row*/, int /*col*/, ItemData) { return 0xFFFFFF; }
        virtual bool IsComboCell(int /*row*/, int /*col*/, ItemData) { return false; }
        virtual bool GetComboItems(int /*row*/, int /*col*/, ItemData, std::list<std::wstring>&) {
            return false;
        }
        // The text of an owner-data cell.
        virtual void OnGetDispInfo(int /*row*/, int /*col*/, std::wstring& /*text*/) {}
        virtual bool GetRowFont(int /*row*/, FontSpec&) { return false; }
    };

    // Passes the inner list's questions on to the owner's callback.
    class ListCtrlCallbackHandler : public CListCtrlEx::CallbackHandler,
                                    public ListDisplayInfoSource {
    public:
        ListCtrlCallbackHandler(CSortedListCtrl& control, DataControlCallBack& callback)
            : control_(control), callback_(callback) {}
        ColorRef GetRowBkColor(int row, ItemData d) override {
            return callback_.GetRowBkColor(row, d);
        }
        ColorRef GetSelectedRowBkColor(int row, ItemData d) override {
            return callback_.GetSelectedRowBkColor(row, d);
        }
        ColorRef GetCellTextColor(int row, int col, ItemData d) override {
            return callback_.GetCellTextColor(row, col, d);
        }
        ColorRef GetHeaderTextColor(int col) override { return callback_.GetHeaderTextColor(col); }
        int GetHeaderTextFormat(int col, int offered) override {
            return callback_.GetHeaderTextFormat(col, offered);
        }
        int GetCellTextFormat(int row, int col, ItemData d, int offered) override {
            return callback_.GetCellTextFormat(row, col, d, offered);
        }
        ColorRef GetCurrentCellBkColor(int row, int col, ItemData d) override {
            return callback_.GetCurrentCellBkColor(row, col, d);
        }
        void OnCellSelected(int row, int col, ItemData d, const std::wstring& text) override {
            callback_.OnCellSelected(row, col, d, text);
        }
        void OnCellActivated(int row, int col, ItemData d, const std::wstring& text) override {
            callback_.OnCellActivated(row, col, d, text);
        }
        bool OnCellEdited(int row, int col, ItemData d, const std::wstring& typed,
                          std::wstring& accepted) override {
            return callback_.OnCellEdited(row, col, d, typed, accepted);
        }
        ColorRef GetCellBkColor(int row, int col, ItemData d) override {
            return callback_.GetCellBkColor(row, col, d);
        }
        bool IsComboCell(int row, int col, ItemData d) override {
            return callback_.IsComboCell(row, col, d);
        }
        bool GetComboItems(int row, int col, ItemData d, std::list<std::wstring>& items) override {
            return callback_.GetComboItems(row, col, d, items);
        }
        void OnColumnsLaidOut(int col, const std::vector<Rect>& columns) override;
        bool GetRowFont(int row, FontSpec& font) override {
            return callback_.GetRowFont(row, font);
        }
        void OnGetDispInfo(int row, int col, std::wstring& text) override {
            callback_.OnGetDispInfo(row, col, text);
        }

    private:
        CSortedListCtrl& control_;
        DataControlCallBack& callback_;
    };

    // `callback` must not be null and must outlive the control.
    CSortedListCtrl(const SortedListStyle& style, DataControlCallBack* callback,
                    QWidget* parent = nullptr);
    ~CSortedListCtrl() override;

    // Builds the inner list below the caption band; extraStyle 0 or kListOwnerData.
    void Create(int extraStyle, int extendedStyle);
    int InsertColumn(int col, const std::wstring& caption, int format, int width);
    // A caption over columns first to last (existing columns, first <= last).
    void AddColumnGroup(int index, const std::wstring& caption, int first, int last);
    CListCtrlEx& GetList() { return *list_; }
    void SetRowCount(int count);
    int GetSelectedRow() const;
    const std::vector<QLabel*>& GroupCaptions() const { return captions_; }

private:
    void MoveCaptions(const std::vector<Rect>& columns);

    SortedListStyle style_;
    ListCtrlCallbackHandler adapter_;
    CListCtrlEx* list_ = nullptr;
    std::vector<QLabel*> captions_;
    std::vector<std::pair<int, int>> groups_;
    QFont captionFont_;
};

}  // namespace dorvane::vexa::frontend
