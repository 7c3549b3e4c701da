/*
 * Declares a page whose two lists take their colours and cell text from nested handlers, which in
 * turn ask the page's model. The constructor prepares the model and the key window, while
 * CreatePage makes the widgets.
 */
#pragma once
#include <QWidget>
#include <array>
#include <memory>

#include "gui/controls/SortedListCtrl.h"
#include "gui/settings/FunctionKeyPageRules.h"

class QLabel;
class QPushButton;

// The "F.Keys" tab page: the function keys' states, the automatic OCO rules and the OCO rules,
// with the function-key settings window it opens.
namespace dorvane::vexa::frontend {

class LocalFunctionKeySettingsFrm;
class UIMetrics;

class UserFunctionKeyPage : public QWidget {
public:
    // Not owned; all must outlive the page.
    UserFunctionKeyPage(SettingsContext& context, EventBridge& bridge, const UIMetrics& metrics,
                        QWidget* parent = nullptr);
    ~UserFunctionKeyPage() override;

    // Call once, before the members below: the page's layout, lists and signal connections are
    // made here.
    void CreatePage(const QRect& rect, QWidget* parent);

    void OnSetFunctionKey();
    void OnRemoveAutoOCO();
    void OnRemoveOCO();

    // Null until CreatePage has run. Any kind other than kAutoOCOList gives the OCO list.
    CSortedListCtrl* List(RuleListKind kind) const { return kind == kAutoOCOList ? auto_ : oco_; }
    LocalFunctionKeySettingsFrm* FunctionKeyWindow() const { return frm_.get(); }
    FunctionKeyPageModel& Model() { return model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Answers one list's questions about its rows. It holds only a reference to the page and must
    // outlive the list that calls it.
    class DataControlCallBackHandler : public CSortedListCtrl::DataControlCallBack {
    public:
        DataControlCallBackHandler(UserFunctionKeyPage& page, RuleListKind kind)
            : page_(page), kind_(kind) {}
        ColorRef GetRowBkColor(int row, ItemData) override {
            return row % 2 != 0 ? kRuleRowOddColor : kRuleRowEvenColor;
        }
        int GetCellTextFormat(int, int, ItemData, int) override { return kRuleCellFormat; }
        // Reads the model at the moment of the call, so the handler has no copy that could go
        // stale.
        void OnGetDispInfo(int row, int col, std::wstring& text) override {
            text = page_.model_.CellText(kind_, row, col);
        }

    private:
        UserFunctionKeyPage& page_;
        RuleListKind kind_;
    };

    CSortedListCtrl* MakeList(RuleListKind kind, int styleKind, int height);
    void ShowKeyStates();

    const UIMetrics& metrics_;
    FunctionKeyPageModel model_;
    // Declared after model_, so the handlers are destroyed before the model they read.
    DataControlCallBackHandler autoHandler_{*this, kAutoOCOList};
    DataControlCallBackHandler ocoHandler_{*this, kOCOList};
    std::unique_ptr<LocalFunctionKeySettingsFrm> frm_;
    CSortedListCtrl* auto_ = nullptr;
    CSortedListCtrl* oco_ = nullptr;
    int refNoWidth_ = 0;  // the OCO list's first column as laid out
    // The labels belong to their Qt parent; the array only points at them.
    std::array<QLabel*, 4> states_{};
};

}  // namespace dorvane::vexa::frontend
