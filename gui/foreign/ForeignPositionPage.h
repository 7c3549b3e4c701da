/*
 * Widget shells over rule objects: drawing and input live here, while accounts, rows and queries
 * are decided in ForeignPositionSubPageRules and ForeignPositionPageRules. Each sub-page is a list
 * callback handler that forwards colours, cell formats and clicks to its rules. The container page
 * holds two sub-pages plus a balance summary, and its rules pass an account announced by one
 * sub-page on to the other. CreatePage has to run before the accessors that dereference control
 * pointers, since those pointers start out null.
 */
#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/foreign/ForeignPositionRules.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;

// The "FF Positions" tab page: a tab control over the foreign futures and option position
// sub-pages, the account's balance summary and the allowance line.
namespace dorvane::vexa::frontend {

class UIMetrics;

// One position sub-page over its rules: the A/C box, "S", "Display" and the positions.
class ForeignPositionSubPage : public QWidget,
                               public EventWindow,
                               private CListCtrlEx::CallbackHandler,
                               private ListDisplayInfoSource {
public:
    // The account picker: the chosen account's foreign id, or none.
    using AccountPicker = std::function<std::optional<std::wstring>()>;

    // None of the references is owned; all outlive the page.
    ForeignPositionSubPage(ForeignMarketSource& source, EventBridge& bridge,
                           const AccountQuickSearchTable& quickSearch, const UIMetrics& metrics,
                           bool futures, AccountPicker picker);
    ~ForeignPositionSubPage() override;

    // Builds the controls in `rect` of `parent`; `container` takes the account notices.
    void CreatePage(const QRect& rect, QWidget* parent, WindowHandle container);
    // Fills the box and switches the rows without querying or notifying the container, so an
    // account relayed from the other sub-page does not bounce back.
    void SetAccount(const std::wstring& text) { rules_.SetAccount(text); }

    ForeignPositionSubPageRules& Rules() { return rules_; }
    // Dereferences a pointer that is null until the controls exist, as do the two accessors below.
    CListCtrlEx& List() { return *list_; }
    QComboBox& AccountBox() { return *combo_; }
    QLabel& AccountLabel() { return *label_; }
    WindowHandle handle() const { return registration_ ? registration_->handle() : kNoWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving the account box: disconnected first thing in the destructor.
    QMetaObject::Connection leaveAccountBox_;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // Rows alternate from zero: row 0 is white, row 1 gets 0xB3E4FF.
    ColorRef GetRowBkColor(int row, ItemData) override {
        return ForeignPositionSubPageRules::RowColour(row);
    }
    // DrawText flags: 8 is bottom, 9 adds centring, 10 adds right alignment. On the futures
    // sub-page column 2 has a centred header (9) over left-aligned cells (8), so the two formats
    // are kept apart.
    int GetHeaderTextFormat(int col, int) override { return rules_.HeaderFormat(col); }
    int GetCellTextFormat(int, int col, ItemData, int) override { return rules_.CellFormat(col); }
    // The rules look the row up in their price set. A futures row with zero net or no value per
    // point was never added to that set, so clicking it sends nothing.
    void OnCellSelected(int row, int, ItemData, const std::wstring&) override {
        rules_.OnCellSelected(row);
    }
    void OnGetDispInfo(int row, int col, std::wstring& text) override;
    void ShowAccountColour();
    void FillAccounts();

    EventBridge& bridge_;
    [[maybe_unused]] const UIMetrics& metrics_;
    // Declared ahead of registration_, so it is destroyed after it; its destructor still calls the
    // source to unsubscribe the futures codes.
    ForeignPositionSubPageRules rules_;
    AccountPicker picker_;
    std::unique_ptr<WindowRegistration> registration_;
    WindowHandle container_ = kNoWindow;
    CListCtrlEx* list_ = nullptr;
    window_kit::OutOfDateLine* outOfDate_ = nullptr;  // a child of the list
    QComboBox* combo_ = nullptr;
    QLabel* label_ = nullptr;
};

class ForeignPositionPage : public QWidget,
                            public EventWindow,
                            private CListCtrlEx::CallbackHandler,
                            private ListDisplayInfoSource {
public:
    // Control ids.
    static constexpr int kTabs = 1134;
    static constexpr int kSummaryTitle = 1457;
    static constexpr int kHideButton = 1458;
    static constexpr int kAllowanceLabel = 1459;
    static constexpr int kAllowanceLine = 1460;
    static constexpr int kMarginCallButton = 1461;
    static constexpr int kSummaryList = 1462;

    struct Hooks {
        ForeignPositionSubPage::AccountPicker pickAccount;
        std::function<void()> showMarginCallList;
    };

    // The references are stored as references, so their objects must outlive the page.
    ForeignPositionPage(ForeignMarketSource& source, EventBridge& bridge,
                        const AccountQuickSearchTable& quickSearch, const UIMetrics& metrics,
                        Hooks hooks);
    ~ForeignPositionPage() override;

    void CreatePage(const QRect& rect, QWidget* parent);

    ForeignPositionPageRules& Rules() { return rules_; }
    // The index must be 0 or 1: the array access is unchecked, and both slots are null until
    // filled.
    ForeignPositionSubPage& SubPage(int index) {
        return *subPages_[static_cast<std::size_t>(index)];
    }
    QTabBar& Tabs() { return *tabs_; }
    CListCtrlEx& Summary() { return *summary_; }
    QLabel& AllowanceLine() { return *allowance_; }
    WindowHandle handle() const { return registration_ ? registration_->handle() : kNoWindow; }

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    int GetCellTextFormat(int, int col, ItemData, int) override {
        return ForeignPositionPageRules::CellFormat(col);
    }
    // The rules' RowIsBold picks the last row when currencies are distinct: with USD, EUR and
    // BASE_HKD, the base line is appended last as row 2, and 2 + 1 equals the three map entries.
    bool GetRowFont(int row, FontSpec& font) override;
    void OnGetDispInfo(int row, int col, std::wstring& text) override;
    void ShowSummary();
    void OnTabChanged(int index);

    ForeignMarketSource& source_;
    EventBridge& bridge_;
    const AccountQuickSearchTable& quickSearch_;
    const UIMetrics& metrics_;
    Hooks hooks_;
    // Remembers the announced account, and drops balance answers that name a different one.
    ForeignPositionPageRules rules_;
    std::unique_ptr<WindowRegistration> registration_;
    std::array<ForeignPositionSubPage*, 2> subPages_{};
    FontSpec boldFont_;
    QTabBar* tabs_ = nullptr;
    CListCtrlEx* summary_ = nullptr;
    window_kit::OutOfDateLine* summaryOutOfDate_ = nullptr;  // a child of the summary
    QLabel* allowance_ = nullptr;
    QLabel* allowanceCaption_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
