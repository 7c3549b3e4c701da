/*
 * Lets several lists report to one page through a single interface, which tells them apart by
 * number. The handlers answer the lists' look questions from fixed row and column rules, except
 * that the quote board asks the page for its row colours. The position handler alone has settings
 * of its own, which the page changes and the list reads when it paints. Colours are written
 * 0xBBGGRR, so 0x0000FF is red.
 */
#pragma once
#include <string>

#include "gui/controls/ListCallbackHandler.h"

// The colours, formats and click forwarding of the three lists of the "Data,P/L" page: the
// quote board (tag 4), the position list (tag 3) and the open-interest line (tag 5). Each
// passes its tag back to the page with every cell event.
namespace dorvane::vexa::frontend {

inline constexpr int kPositionListTag = 3;
inline constexpr int kQuoteListTag = 4;
inline constexpr int kOpenInterestListTag = 5;
// DT_CENTER | DT_BOTTOM; DT_SINGLELINE | DT_BOTTOM.
inline constexpr int kQuoteHeaderFormat = 9;
inline constexpr int kOpenInterestCodeFormat = 40;

// Implemented by the page. The handlers keep a plain pointer to it and call it without a null
// check, so it has to be non-null and outlive their use.
class MarketDataListOwner {
public:
    virtual ~MarketDataListOwner() = default;
    virtual void OnListCellSelected(int tag, int row, int col, ItemData data,
                                    const std::wstring& text) = 0;
    virtual void OnListCellActivated(int tag, int row, int col, ItemData data,
                                     const std::wstring& text) = 0;
    virtual ColorRef GetQuoteRowBackColor(int row, ItemData data) = 0;
};

class MainMDCtrlDesc final : public ListCallbackHandler {
public:
    explicit MainMDCtrlDesc(MarketDataListOwner* page) : page_(page) {}
    ColorRef GetRowBkColor(int row, ItemData data) override {
        return page_->GetQuoteRowBackColor(row, data);
    }
    // Buy red, Sell blue; the Last caption dark green over black cells.
    ColorRef GetCellTextColor(int, int col, ItemData) override {
        return col == 4 ? 0x0000FF : col == 5 ? 0xFF7648 : 0;
    }
    ColorRef GetHeaderTextColor(int col) override {
        return col == 4 ? 0x0000FF : col == 5 ? 0xFF7648 : col == 6 ? 0x004000 : 0;
    }
    int GetHeaderTextFormat(int, int) override { return kQuoteHeaderFormat; }
    void OnCellSelected(int row, int col, ItemData data, const std::wstring& text) override {
        page_->OnListCellSelected(kQuoteListTag, row, col, data, text);
    }
    void OnCellActivated(int row, int col, ItemData data, const std::wstring& text) override {
        page_->OnListCellActivated(kQuoteListTag, row, col, data, text);
    }

private:
    MarketDataListOwner* page_;
};

class MainPositionCtrlDesc final : public ListCallbackHandler {
public:
    explicit MainPositionCtrlDesc(MarketDataListOwner* page) : page_(page) {}
    // Only stores the value, as SetHighlightedRow does: the handler has no list to invalidate, so
    // the caller has to repaint.
    void SetColumn7Format(int format) { column7Format_ = format; }
    void SetHighlightedRow(int row) { highlightedRow_ = row; }
    int Column7Format() const { return column7Format_; }
    int HighlightedRow() const { return highlightedRow_; }

    // The highlight wins over the striping: with row 3 highlighted, that row is yellow, while row
    // 1 keeps the tint 0xB3E4FF and row 2 stays white.
    ColorRef GetRowBkColor(int row, ItemData) override {
        if (row == highlightedRow_) return 0x00FFFF;
        return row % 2 == 1 ? 0xB3E4FF : 0xFFFFFF;
    }
    ColorRef GetCellTextColor(int, int, ItemData) override { return 0; }
    ColorRef GetHeaderTextColor(int) override { return 0; }
    // Column 0 is left-aligned whatever the list offers, since 0 is DT_LEFT; column 7 follows the
    // page's setting and the rest keep the offered format.
    int GetCellTextFormat(int, int col, ItemData, int offered) override {
        return col == 0 ? 0 : col == 7 ? column7Format_ : offered;
    }
    void OnCellSelected(int row, int col, ItemData data, const std::wstring& text) override {
        page_->OnListCellSelected(kPositionListTag, row, col, data, text);
    }

private:
    MarketDataListOwner* page_;
    int column7Format_ = 2;
    // No row has index -1, so nothing is highlighted until the page sets a row.
    int highlightedRow_ = -1;
};

class MainOpenInterestCtrlDesc final : public ListCallbackHandler {
public:
    explicit MainOpenInterestCtrlDesc(MarketDataListOwner* page) : page_(page) {}
    ColorRef GetRowBkColor(int row, ItemData) override {
        return row % 2 == 1 ? 0xB3E4FF : 0xFFFFFF;
    }
    ColorRef GetCellTextColor(int, int, ItemData) override { return 0; }
    ColorRef GetHeaderTextColor(int) override { return 0; }
    // The codes left-aligned on a shaded cell, the numbers as the list writes them.
    int GetCellTextFormat(int, int col, ItemData, int offered) override {
        return col % 2 == 1 ? offered : kOpenInterestCodeFormat;
    }
    // Goes by column parity and ignores the row: column 2 holds a code and is tinted, column 3
    // holds a number and is white.
    ColorRef GetCellBkColor(int, int col, ItemData) override {
        return col % 2 == 1 ? 0xFFFFFF : 0xB3E4FF;
    }
    void OnCellSelected(int row, int col, ItemData data, const std::wstring& text) override {
        page_->OnListCellSelected(kOpenInterestListTag, row, col, data, text);
    }

private:
    MarketDataListOwner* page_;
};

}  // namespace dorvane::vexa::frontend
