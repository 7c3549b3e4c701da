/*
 * Declares the page widget that shows an option chain and, above it, one row for the underlying
 * future. The page holds its rules by value and lends them to two nested callback classes, through
 * which the lists fetch texts, colours and fonts and report clicks. The constructor makes only the
 * two lists; CreatePage makes the rest and registers for quotes, so it has to run before the page
 * is used.
 */
#pragma once
#include <QWidget>
#include <memory>

#include "gui/common/MessageRouter.h"
#include "gui/controls/SortedListCtrl.h"
#include "gui/foreign/ForeignOptionsRules.h"

class QComboBox;

// The "Foreign Options" tab page over its rules: the series selectors, the underlying's header
// row and the chain grid with its "Call Options" and "Put Options" captions.
namespace dorvane::vexa::frontend {

class UIMetrics;

class ForeignOptionsPage : public QWidget, public EventWindow {
public:
    // Control ids.
    static constexpr int kTitle = 1440;
    static constexpr int kExchangeCombo = 1445;
    static constexpr int kSeriesCombo = 1163;
    static constexpr int kYearCombo = 1169;
    static constexpr int kMonthCombo = 1170;
    static constexpr int kStrikeCombo = 1168;
    static constexpr int kViewCombo = 1171;
    static constexpr int kShowButton = 1447;
    static constexpr int kClearButton = 1448;
    static constexpr int kHeaderList = 1439;
    static constexpr int kChainGrid = 1173;

    // Neither is owned; both outlive the page.
    ForeignOptionsPage(ForeignMarketSource& source, EventBridge& bridge, const UIMetrics& metrics);
    ~ForeignOptionsPage() override;

    // Meant to run once: it creates the combos and buttons anew and connects them. `rect` is the
    // page's place within `parent`.
    void CreatePage(const QRect& rect, QWidget* parent);

    // kNoWindow until CreatePage has registered the page.
    WindowHandle handle() const { return registration_ ? registration_->handle() : kNoWindow; }
    ForeignOptionsRules& Rules() { return rules_; }
    CSortedListCtrl& Grid() { return *grid_; }
    CListCtrlEx& Header() { return *header_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Serves the chain grid. It keeps no data, only the page, so its answers follow the rules'
    // present state.
    class ChainCallback final : public CSortedListCtrl::DataControlCallBack {
    public:
        explicit ChainCallback(ForeignOptionsPage& page) : page_(page) {}
        ColorRef GetRowBkColor(int row, ItemData) override;
        ColorRef GetCellTextColor(int row, int col, ItemData) override;
        ColorRef GetHeaderTextColor(int col) override;
        int GetCellTextFormat(int, int, ItemData, int) override;
        void OnCellSelected(int row, int col, ItemData, const std::wstring& text) override;
        bool GetRowFont(int row, FontSpec& font) override;
        void OnGetDispInfo(int row, int col, std::wstring& text) override;

    private:
        ForeignOptionsPage& page_;
    };
    // Serves the one-row header list. It has two bases because it both handles the list's
    // callbacks and supplies its texts.
    class HeaderCallback final : public CListCtrlEx::CallbackHandler, public ListDisplayInfoSource {
    public:
        explicit HeaderCallback(ForeignOptionsPage& page) : page_(page) {}
        ColorRef GetHeaderTextColor(int col) override;
        int GetCellTextFormat(int, int, ItemData, int) override;
        void OnCellSelected(int, int col, ItemData, const std::wstring&) override;
        void OnGetDispInfo(int row, int col, std::wstring& text) override;

    private:
        ForeignOptionsPage& page_;
    };

    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    void FillSelectors();
    void ShowOuterCaptions();

    // Kept for the destructor, which unsubscribes through it.
    EventBridge& bridge_;
    [[maybe_unused]] const UIMetrics& metrics_;
    // Declared before the callbacks and the registration, so it is destroyed after them.
    ForeignOptionsRules rules_;
    ChainCallback chainCallback_{*this};
    HeaderCallback headerCallback_{*this};
    std::unique_ptr<WindowRegistration> registration_;
    FontSpec smallFont_;
    // Both lists exist from the constructor on, while the combos below stay null until CreatePage.
    // All are child widgets that Qt deletes with the page.
    CSortedListCtrl* grid_ = nullptr;
    CListCtrlEx* header_ = nullptr;
    QComboBox* exchange_ = nullptr;
    QComboBox* series_ = nullptr;
    QComboBox* year_ = nullptr;
    QComboBox* month_ = nullptr;
    QComboBox* strike_ = nullptr;
    QComboBox* view_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
