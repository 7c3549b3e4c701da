#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gui/common/TabPageMakers.h"

// The tab controls of the main view: the twelve pages and the two order panels. Each page is
// made by the folder that owns it through a maker (gui/common/TabPageMakers.h); a tab without a
// maker holds an empty page until its folder offers one.
namespace dorvane::vexa::frontend {

inline constexpr int kOrderPanelCount = 2;
inline constexpr int kSettingsTab = 5;
inline constexpr int kFunctionKeyTab = 6;
inline constexpr int kAlertTab = 7;
// The caption text ids of the twelve tabs, in order.
inline constexpr std::array<int, kMainTabCount> kMainTabTextIds = {
    5116, 5117, 5118, 5119, 5120, 5121, 5122, 5123, 5124, 5125, 5126, 5127};
inline constexpr int kTextLocalPanel = 5128;
inline constexpr int kTextForeignPanel = 5129;

// A tab control whose items are drawn by the view: several rows of items stretched to the
// control's width (the last row at the bottom, next to the pages), the selected item raised,
// and a coloured bar at the right end of the item that carries a mark. Like a native tab
// control it takes the focus (Tab, a click), the Left and Right keys select the neighbouring
// item, and assistive tools see a page tab list whose tabs are named by their captions.
class MarkedTabBar : public QWidget {
public:
    MarkedTabBar(bool multiRow, QWidget* parent = nullptr);
    ~MarkedTabBar() override;
    int addTab(const QString& text);
    int count() const { return static_cast<int>(texts_.size()); }
    QString tabText(int index) const;
    int currentIndex() const { return current_; }
    // Selects without telling onSelected (TCM_SETCURSEL).
    void setCurrentIndex(int index);
    // The item that shows the bar (-1 none) and the bar's colour (0x00BBGGRR).
    void setMark(int index, unsigned colour);
    int mark() const { return mark_; }
    // The item rectangle in this widget's coordinates (empty for a bad index).
    QRect tabRect(int index) const;
    // Height the items need at the current width.
    int itemsHeight() const;
    // A user selection (TCN_SELCHANGE).
    std::function<void(int index)> onSelected;
    // Selects as the user would.
    void click(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutItems() const;
    // Tells assistive tools which tab is selected (and focused, with the focus here).
    void announceCurrent();
    bool multiRow_;
    std::vector<QString> texts_;
    mutable std::vector<QRect> rects_;
    mutable bool dirty_ = true;
    int current_ = -1;
    int mark_ = -1;
    unsigned markColour_ = 0;
};

}  // namespace dorvane::vexa::frontend
