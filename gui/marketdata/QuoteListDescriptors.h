#pragma once
#include <string>

#include "gui/controls/ListCallbackHandler.h"

// The colours, header marks, row font and cell forwarding of the two lists that quote one
// contract: the contract-information list (one row) and the five-level depth list (bids in
// columns 0-4 with the best in 4, asks in 5-9 with the best in 5; prices in row 0, quantities
// in row 1). The main view and the depth windows use them with owners of their own; an Owner
// offers OnCellSelected(int listId, int row, int col, ItemData, const std::wstring& text),
// so that one owner tells its two lists apart.
namespace dorvane::vexa::frontend {

class UIMetrics;

inline constexpr ColorRef kQuoteRowShade = 0xB3E4FF;  // light orange
inline constexpr ColorRef kQuoteBidText = 0x0507C2;   // red
inline constexpr ColorRef kQuoteAskText = 0xBF090A;   // blue
inline constexpr int kInfoListStyle = 0;              // the MakeListStyle presets of the two lists
inline constexpr int kDepthListStyle = 1;
inline constexpr int kDepthBestBidColumn = 4;
inline constexpr int kDepthBestAskColumn = 5;

// The depth list's smaller font: the depth list style's face and weight, 3 below its height.
FontSpec DepthListSmallFont(const UIMetrics& metrics);

template <typename Owner>
class ContractInfoCtrlDesc final : public ListCallbackHandler {
public:
    // Not owned; outlives the descriptor.
    ContractInfoCtrlDesc(Owner* owner, int listId) : owner_(owner), listId_(listId) {}

    ColorRef GetRowBkColor(int row, ItemData) override {
        return row % 2 == 1 ? kQuoteRowShade : 0xFFFFFF;
    }
    ColorRef GetCellTextColor(int, int, ItemData) override { return 0; }
    ColorRef GetHeaderTextColor(int) override { return 0; }
    void OnCellSelected(int row, int col, ItemData data, const std::wstring& text) override {
        owner_->OnCellSelected(listId_, row, col, data, text);
    }
    bool OnCellEdited(int, int, ItemData, const std::wstring& typed,
                      std::wstring& accepted) override {
        accepted = typed;
        return true;
    }

private:
    Owner* owner_;
    int listId_;
};

template <typename Owner>
class ContractDepthCtrlDesc final : public ListCallbackHandler {
public:
    // `owner` is not owned and outlives the descriptor.
    ContractDepthCtrlDesc(const UIMetrics& metrics, Owner* owner, int listId)
        : owner_(owner), listId_(listId), smallFont_(DepthListSmallFont(metrics)) {}

    // The price row is shaded, the quantity row white.
    ColorRef GetRowBkColor(int row, ItemData) override {
        return row % 2 == 0 ? kQuoteRowShade : 0xFFFFFF;
    }
    ColorRef GetCellTextColor(int, int col, ItemData) override {
        return col <= kDepthBestBidColumn ? kQuoteBidText : kQuoteAskText;
    }
    // The best bid and ask captions turn red while marked (a mini index future's "B -M", "A -M").
    ColorRef GetHeaderTextColor(int col) override {
        return headerHighlight_ && (col == kDepthBestBidColumn || col == kDepthBestAskColumn)
                   ? kQuoteBidText
                   : 0;
    }
    void OnCellSelected(int row, int col, ItemData data, const std::wstring& text) override {
        owner_->OnCellSelected(listId_, row, col, data, text);
    }
    bool OnCellEdited(int, int, ItemData, const std::wstring& typed,
                      std::wstring& accepted) override {
        accepted = typed;
        return true;
    }
    void SetHeaderHighlight(bool on) override { headerHighlight_ = on; }
    // Some products' prices are long: every depth row takes the smaller font while this is on.
    void SetOwnRowFont(bool on) override { smallFontOn_ = on; }
    bool GetRowFont(int, FontSpec& font) override {
        if (!smallFontOn_) return false;
        font = smallFont_;
        return true;
    }

private:
    Owner* owner_;
    int listId_;
    bool headerHighlight_ = false;
    bool smallFontOn_ = false;
    FontSpec smallFont_;
};

}  // namespace dorvane::vexa::frontend
