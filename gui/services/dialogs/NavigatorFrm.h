#pragma once
#include <QWidget>

#include "gui/common/EventBridge.h"
#include "gui/controls/UIMetrics.h"

class QPaintEvent;

// The navigator: a small panel without caption, dropped under the main view's "Quick Open",
// whose four buttons open the margin table, a fast-trade window, the quick-trade window and
// the margin calculator. After a choice it asks the main view to hide it again.
namespace dorvane::vexa::frontend {

class CButtonEx;

// What the four buttons open (the application controller's popups).
class NavigatorActions {
public:
    virtual ~NavigatorActions() = default;
    virtual void ShowMarginTable() = 0;
    virtual void ShowFastTrade() = 0;
    virtual void ShowQuickTrade() = 0;
    virtual void ShowMarginCalculator() = 0;
};

inline constexpr int kNavigatorMarginTable = 1451;
inline constexpr int kNavigatorFastTrade = 1452;
inline constexpr int kNavigatorQuickTrade = 1453;
inline constexpr int kNavigatorMarginCal = 1454;
inline constexpr ColorRef kNavigatorBackground = 0xA09E5F;
inline constexpr ColorRef kNavigatorButtonColour = 0xFFFFE0;

// One button: its control id, caption and what it opens.
struct NavigatorButton {
    int controlId;
    int textId;
    void (NavigatorActions::*open)();
};
extern const NavigatorButton kNavigatorButtons[4];

class NavigatorFrm : public QWidget {
public:
    // Neither reference is owned. `parent` (the main view) keeps the panel above it.
    NavigatorFrm(NavigatorActions& actions, EventBridge& bridge, QWidget* parent = nullptr);

    // Builds the buttons with their captions; the panel stays hidden.
    void CreateModeless();
    // A button press: its window opens, then the main view hides the panel.
    void OnButton(int controlId);
    CButtonEx* Button(int controlId) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NavigatorActions& actions_;
    EventBridge& bridge_;
    bool built_ = false;
};

}  // namespace dorvane::vexa::frontend
