#pragma once
#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "gui/common/MessageRouter.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/foreign/ForeignFuturesRules.h"

class QComboBox;
class QLabel;
class QPushButton;

// The "Foreign Futures" tab page over its rules: the market and watch-list choices, the price
// switch, the contract list with live quotes, the expiry calendar and the watch-list editor.
namespace dorvane::vexa::frontend {

class UIMetrics;
class WatchListMarketSource;

class ForeignFuturesPage : public QWidget,
                           public EventWindow,
                           private CListCtrlEx::CallbackHandler,
                           private ListDisplayInfoSource {
public:
    // Control ids.
    static constexpr int kTitle = 1427;
    static constexpr int kDefaultMarketBox = 1428;
    static constexpr int kShowUserBox = 1429;
    static constexpr int kCaption = 1430;
    static constexpr int kExchangeCombo = 1431;
    static constexpr int kListCombo = 1432;
    static constexpr int kCalendarButton = 1433;
    static constexpr int kDefaultButton = 1434;
    static constexpr int kDisplayButton = 1435;
    static constexpr int kSetButton = 1436;
    static constexpr int kPriceSwitch = 1437;
    static constexpr int kList = 1438;

    // What the page opens outside itself.
    struct Hooks {
        // The contract-information window of a contract (a double-click).
        std::function<void(const std::wstring& code)> openContractInfo;
        // The host of the expiry calendar page ("" : the button does nothing).
        std::wstring calendarHost;
    };

    // None of the references is owned; all outlive the page.
    ForeignFuturesPage(ForeignMarketSource& source, WatchListMarketSource& watchSource,
                       EventBridge& bridge, ContractListSet& lists, const UIMetrics& metrics,
                       Hooks hooks);
    ~ForeignFuturesPage() override;

    // Builds the controls as a hidden child of `parent` filling `rect`, and subscribes.
    void CreatePage(const QRect& rect, QWidget* parent);

    WindowHandle handle() const { return registration_ ? registration_->handle() : kNoWindow; }
    ForeignFuturesRules& Rules() { return rules_; }
    CListCtrlEx& List() { return *list_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // CListCtrlEx::CallbackHandler
    ColorRef GetRowBkColor(int row, ItemData) override;
    int GetCellTextFormat(int, int, ItemData, int) override;
    void OnCellSelected(int row, int, ItemData, const std::wstring&) override;
    void OnCellActivated(int row, int, ItemData, const std::wstring&) override;
    bool GetRowFont(int row, FontSpec& font) override;
    // ListDisplayInfoSource
    void OnGetDispInfo(int row, int col, std::wstring& text) override;

    void ShowCaptions();
    void OnSetUserList();
    void OnCalendar();

    ForeignMarketSource& source_;
    WatchListMarketSource& watchSource_;
    EventBridge& bridge_;
    ContractListSet& lists_;
    const UIMetrics& metrics_;
    Hooks hooks_;
    ForeignFuturesRules rules_;
    std::unique_ptr<WindowRegistration> registration_;
    FontSpec smallFont_;
    CListCtrlEx* list_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* switch_ = nullptr;
    QComboBox* exchanges_ = nullptr;
    QComboBox* listNumbers_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
