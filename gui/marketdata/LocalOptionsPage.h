/*
 * Declares a Qt widget that owns the option tab's controls and turns what the user picks into
 * calls on a rules object. The rules write their results back through table adapters wrapped
 * around the two lists, so they need no knowledge of the widgets. Two small callback objects
 * answer the lists' questions about colours and formats and take their cell selections, reaching
 * the page through a reference. The widget pointers start null, so the accessors need the page to
 * be built first.
 */
#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/SortedListCtrl.h"
#include "gui/marketdata/LocalOptionsRules.h"
#include "gui/services/market/CellTable.h"

class QComboBox;
class QLabel;

// The "Option" tab: product, month, strike and view mode above the underlying's quote row and
// the call / strike / put chain. It draws and forwards input; the chain is LocalOptionsRules.
namespace dorvane::vexa::frontend {

class UIMetrics;
class WindowRegistration;

// The chain's and the futures row's colours and formats.
namespace option_look {
ColorRef ChainRowBack(int row);
ColorRef ChainCellText(int col);
ColorRef ChainHeaderText(int col);
ColorRef FuturesHeaderText(int col);
inline constexpr int kChainCellFormat = 10;   // DT_RIGHT | DT_BOTTOM
inline constexpr int kFuturesCellFormat = 8;  // DT_BOTTOM
}  // namespace option_look

class LocalOptionsPage : public QWidget, public EventWindow {
public:
    // Control ids.
    static constexpr int kTitle = 1177, kChainTitle = 1184, kProductLabel = 1178;
    static constexpr int kMonthLabel = 1179, kStrikeLabel = 1180;
    static constexpr int kShow = 1181, kClear = 1182, kCalculate = 1183;
    static constexpr int kProductCombo = 1186, kMonthCombo = 1187, kViewCombo = 1188;
    static constexpr int kStrikeCombo = 1189, kFuturesList = 1185, kChainGrid = 1176;

    // None is owned; all outlive the page.
    LocalOptionsPage(MarketDataAgent& agent, EventBridge& bridge, const UIMetrics& metrics,
                     QWidget* parent = nullptr);
    // Defined out of line, because unique_ptr needs the complete WindowRegistration to delete it
    // and this header only declares that class.
    ~LocalOptionsPage() override;

    // Builds and fills the page inside `rect` of `parent`. The months listed start at the
    // clock's month each time a product's months are loaded (platform/Clock.h).
    void CreatePage(const QRect& rect, QWidget* parent);
    WindowHandle Handle() const;

    void OnProductChanged();
    void OnMonthChanged();
    void OnViewModeChanged();
    void OnShow();
    void OnClear();

    // Dereferences a pointer that is null until the rules are made, as the accessors below do with
    // their widgets, so none of them may be called too early.
    LocalOptionsRules& Rules() { return *rules_; }
    CSortedListCtrl& ChainGrid() { return *chain_; }
    CListCtrlEx& FuturesList() { return *futures_; }
    QComboBox& ProductCombo() { return *product_; }
    QComboBox& MonthCombo() { return *month_; }
    QComboBox& StrikeCombo() { return *strike_; }
    QComboBox& ViewCombo() { return *view_; }
    QLabel& ChainTitle() { return *chainTitle_; }

private:
    // Answers by row or column alone and ignores the item data. It holds the page by reference,
    // which is sound because the page owns it as a member and so outlives it.
    class ChainCallback final : public CSortedListCtrl::DataControlCallBack {
    public:
        explicit ChainCallback(LocalOptionsPage& page) : page_(page) {}
        ColorRef GetRowBkColor(int row, ItemData) override {
            return option_look::ChainRowBack(row);
        }
        ColorRef GetCellTextColor(int, int col, ItemData) override {
            return option_look::ChainCellText(col);
        }
        ColorRef GetHeaderTextColor(int col) override { return option_look::ChainHeaderText(col); }
        int GetCellTextFormat(int, int, ItemData, int) override {
            return option_look::kChainCellFormat;
        }
        void OnCellSelected(int row, int col, ItemData, const std::wstring& text) override;

    private:
        LocalOptionsPage& page_;
    };
    // Overrides only the header colour, the cell format and the selection; other questions from
    // the list fall to the base handler.
    class FuturesCallback final : public CListCtrlEx::CallbackHandler {
    public:
        explicit FuturesCallback(LocalOptionsPage& page) : page_(page) {}
        ColorRef GetHeaderTextColor(int col) override {
            return option_look::FuturesHeaderText(col);
        }
        int GetCellTextFormat(int, int, ItemData, int) override {
            return option_look::kFuturesCellFormat;
        }
        void OnCellSelected(int row, int col, ItemData, const std::wstring& text) override;

    private:
        LocalOptionsPage& page_;
    };

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    void FillMonths();
    void FillStrikes();
    void ShowViewCaptions();

    MarketDataAgent& agent_;
    EventBridge& bridge_;
    [[maybe_unused]] const UIMetrics& metrics_;
    std::unique_ptr<WindowRegistration> registration_;
    ChainCallback chainCallback_;
    FuturesCallback futuresCallback_;
    CSortedListCtrl* chain_ = nullptr;
    CListCtrlEx* futures_ = nullptr;
    QComboBox* product_ = nullptr;
    QComboBox* month_ = nullptr;
    QComboBox* view_ = nullptr;
    QComboBox* strike_ = nullptr;
    QLabel* chainTitle_ = nullptr;
    std::unique_ptr<ListCellTable> chainTable_;
    std::unique_ptr<ListCellTable> futuresTable_;
    // Declared after the tables it writes to, so it is destroyed before them: members go in
    // reverse order.
    std::unique_ptr<LocalOptionsRules> rules_;
};

}  // namespace dorvane::vexa::frontend
