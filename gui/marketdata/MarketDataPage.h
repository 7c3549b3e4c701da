#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/DataGrid.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/AccountRules.h"
#include "gui/marketdata/MarketDataDescriptors.h"
#include "gui/marketdata/QuoteBoardRules.h"
#include "gui/services/market/CellTable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The "Data,P/L" tab: the quote board with the open-interest line and the tendency bar above,
// the account's equity grid and position list below. It draws and forwards input; the quote
// board and the account side are QuoteBoardRules and AccountRules.
namespace dorvane::vexa::frontend {

class CTendencyBar;
class CsvSaveDialog;
class HeldPrices;
class MessageRouter;
class SearchDialogs;
class UIMetrics;
class UserSettings;
class WindowRegistration;

class MarketDataPage : public QWidget, public EventWindow, private MarketDataListOwner {
public:
    // Control ids.
    static constexpr int kHeadline = 1035, kSetName = 1036, kIndicativeTitle = 1037;
    static constexpr int kUpdateLabel = 1160, kUpdateTime = 1131, kOpenInterestLabel = 1162;
    static constexpr int kDef1 = 1011, kDef2 = 1012, kUserListCombo = 1038;
    static constexpr int kSetUserDefined = 1039, kShowUserDefined = 1040;
    static constexpr int kQuoteList = 1032, kOpenInterestList = 1061, kTendencyBar = 1563;
    static constexpr int kAccountLabel = 1161, kAccountCombo = 1052, kSearchAccount = 1053;
    static constexpr int kDisplayAccount = 1054, kModeCombo = 1055, kDayTradeOnly = 1056;
    static constexpr int kPrintPosition = 1057, kHideEquity = 1058, kPositionList = 1059;
    static constexpr int kEquityGrid = 1023;

    // What the page uses of the program; none is owned and all outlive the page.
    struct Context {
        MarketDataAgent& agent;
        EventBridge& bridge;
        const UIMetrics& metrics;
        UserSettings& settings;
        CsvSaveDialog& csv;
        // The account picker of "S" (null: none).
        SearchDialogs* search = nullptr;
        // Runs the watch-list editor on list n; true when the list was changed and stored.
        std::function<bool(int n)> editWatchList;
        // A double click on a quote row: the tick window of that code.
        std::function<void(const std::wstring& code)> showTicks;
    };

    explicit MarketDataPage(Context context, QWidget* parent = nullptr);
    ~MarketDataPage() override;

    // Builds and fills the page inside `rect` of `parent`; subscribes it to the events.
    void CreatePage(const QRect& rect, QWidget* parent);
    WindowHandle Handle() const;

    // The buttons and combos, as the user would use them.
    void LoadDefaultSet(int n);
    void OnUserListSelChange();
    void OnSetUserDefined();
    void OnAccountSelChange();
    void OnSearchAccount();
    void OnDisplayModeChange();
    void OnPrintPosition();
    void OnHideEquity();

    QuoteBoardRules& Board() { return *board_; }
    // Runs after the quote board wrote the prices held since the last time.
    std::function<void()> onQuotesWritten;
    AccountRules& Account() { return *account_; }
    CListCtrlEx& QuoteList() { return *quoteList_; }
    CListCtrlEx& PositionList() { return *positionList_; }
    CListCtrlEx& OpenInterestList() { return *openInterestList_; }
    CDataGrid& EquityGrid() { return *grid_; }
    CTendencyBar& TendencyBar() { return *tendency_; }
    QComboBox& AccountCombo() { return *accountCombo_; }
    QComboBox& ModeCombo() { return *modeCombo_; }
    QComboBox& UserListCombo() { return *userListCombo_; }
    QCheckBox& DayTradeBox() { return *dayTradeOnly_; }

private:
    // Leaving the account box: disconnected first thing in the destructor.
    QMetaObject::Connection leaveAccountBox_;
    class EquityCallback final : public CDataGrid::DataControlCallBack {
    public:
        explicit EquityCallback(MarketDataPage& page) : page_(page) {}
        int GetCellTextFormat(int, int, ItemData, int) override;
        bool GetComboItems(int row, int col, ItemData, std::list<std::wstring>& items) override;
        bool OnCellEdited(int row, int col, ItemData, const std::wstring& typed,
                          std::wstring& accepted) override;
        void OnCellSelected(int, int, ItemData, const std::wstring&) override {}

    private:
        MarketDataPage& page_;
    };

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // MarketDataListOwner
    void OnListCellSelected(int tag, int row, int col, ItemData data,
                            const std::wstring& text) override;
    void OnListCellActivated(int tag, int row, int col, ItemData data,
                             const std::wstring& text) override;
    ColorRef GetQuoteRowBackColor(int row, ItemData data) override;

    // The board's share of each price notice, written once the event loop turns: notices that
    // come faster than the board repaints collapse into one write of each row's latest record.
    // What changes the board's set or state first writes what is held, keeping the order.
    void HoldPrices(const PriceUpdateView& update);
    void WriteHeldPrices();
    void BuildControls();
    void ShowLabels();
    void ShowPositionLook();
    void ShowOutOfDate();
    void ShowTendencyBar();
    void FillAccountCombo();
    void OnAccountChanged(const std::wstring& account);

    Context context_;
    std::unique_ptr<WindowRegistration> registration_;
    MainMDCtrlDesc quoteDesc_;
    MainPositionCtrlDesc positionDesc_;
    MainOpenInterestCtrlDesc openInterestDesc_;
    EquityCallback equityCallback_;

    CListCtrlEx* quoteList_ = nullptr;
    CListCtrlEx* openInterestList_ = nullptr;
    CListCtrlEx* positionList_ = nullptr;
    CDataGrid* grid_ = nullptr;
    CTendencyBar* tendency_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* setName_ = nullptr;
    QLabel* updateTime_ = nullptr;
    QLabel* indicativeTitle_ = nullptr;
    // Over the position list while its last position or balance query failed: the equity
    // grid beside it is a grid of cells, no list.
    window_kit::OutOfDateLine* outOfDate_ = nullptr;
    QComboBox* userListCombo_ = nullptr;
    QComboBox* accountCombo_ = nullptr;
    QComboBox* modeCombo_ = nullptr;
    QCheckBox* dayTradeOnly_ = nullptr;

    std::unique_ptr<ListCellTable> quoteTable_;
    std::unique_ptr<ListCellTable> openInterestTable_;
    std::unique_ptr<ListCellTable> positionTable_;
    std::unique_ptr<CellTable> gridTable_;
    std::unique_ptr<HeldPrices> heldPrices_;
    bool heldPricesPosted_ = false;
    std::unique_ptr<QuoteBoardRules> board_;
    std::unique_ptr<AccountRules> account_;
};

}  // namespace dorvane::vexa::frontend
