/*
 * Puts four Qt dialogs around margin data. Three of them privately implement the callback
 * interfaces of their own list control: the list asks the window for cell texts, row colours and
 * formats, and the window answers from a rules or rows object it holds by value, while clicks
 * travel from the list into the window. The windows share an application controller and an agent
 * executor, held by reference, so both must outlive them. Two windows also carry a closed flag
 * that is reset from outside.
 */
#pragma once
#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

#include "api/include/IPosition.h"
#include "gui/alerts/MarginCallRules.h"
#include "gui/alerts/MarginToolRules.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The margin tools as windows over their rules: the margin-call list with its details window
// ("WatchDog"), the margin table and the margin calculator.
namespace dorvane::vexa::frontend {

class AgentExecutor;
class ApplicationController;
class CButtonEx;

// Controls the tests and the windows share.
inline constexpr int kMclAccountBox = 1565, kMclAccountCombo = 1572, kMclAccountSearch = 1574,
                     kMclUpdate = 1575, kMclUpdateTime = 1578, kMclTopBox = 1566,
                     kMclAutoUpdateBox = 1246, kMclExceptFFBox = 1247, kMclRatioBox = 1564,
                     kMclRatioEdit = 1580, kMclTypeCombo = 1573, kMclList = 1576;
// An id names a control only within one window: 1246 is used by the margin-call list and again
// here, and 1089, 1140 and 1141 return in the margin table. A lookup therefore has to start from
// the right window.
inline constexpr int kWdAccount = 1589, kWdEquity = 1590, kWdRatio = 1591, kWdIM = 1592,
                     kWdMM = 1593, kWdMA = 1594, kWdRefMobile = 1610, kWdClientName = 1611,
                     kWdMobileEdit = 1603, kWdSmsButton = 1605, kWdOptionBox = 1607,
                     kWdEveryDayBox = 1246, kWdPhone = 1089, kWdSms = 1140, kWdHandled = 1141,
                     kWdRemarkEdit = 1604, kWdRatioEdit = 1193, kWdSaveButton = 1606,
                     kWdHistory = 1608;
inline constexpr int kMtCodeCombo = 1242, kMtMonthCombo = 1243, kMtYearCombo = 1244,
                     kMtFutures = 1089, kMtCalls = 1140, kMtPuts = 1141, kMtShowAll = 1230,
                     kMtName = 1045, kMtList = 1474, kMtContractEdit = 1479, kMtMarginEdit = 1480,
                     kMtQuantityEdit = 1481, kMtQuantitySpin = 1483, kMtTotalEdit = 1482;
inline constexpr int kMcList = 1484, kMcAccountCombo = 1500, kMcAccountSearch = 1493,
                     kMcImport = 1494, kMcContractEdit = 1504, kMcContractSearch = 1495,
                     kMcSideCombo = 1501, kMcQuantityEdit = 1502, kMcQuantitySpin = 1503,
                     kMcAdd = 1496, kMcReduce = 1497, kMcCalculate = 1498, kMcReset = 1499,
                     kMcResult = 1492;

// "Futures Margin Call List": one per run, hidden when closed.
class MarginCallListFrm final : public QDialog,
                                public PopupWindowBase<IMarginCallListFrm>,
                                private CListCtrlEx::CallbackHandler,
                                private ListDisplayInfoSource {
public:
    MarginCallListFrm(ApplicationController& controller, AgentExecutor& executor);
    ~MarginCallListFrm() override;

    // Builds the window hidden, subscribes and sends the first query.
    void CreateModeless();
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    void RequestList();
    void ApplyFilters();
    // A tick of the 30-second timer (tests call it with the program's clock set).
    void OnTimer();
    void OnSearchAccount();

    const MarginCallListRules& Rules() const { return rules_; }
    CListCtrlEx* List() const { return list_; }
    QCheckBox* Box(int id) const;
    QLineEdit* Edit(int id) const;
    QComboBox* Combo(int id) const;
    QLabel* Label(int id) const;
    QPushButton* Button(int id) const;
    // Asks the timer itself, so there is no second flag to keep in step when the automatic update
    // is switched.
    bool AutoUpdateRunning() const { return timer_.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Leaves the colour to the rules object and hands it the row number alone; the item data
    // offered by the list is ignored.
    ColorRef GetRowBkColor(int row, ItemData) override { return rules_.RowColour(row); }
    int GetHeaderTextFormat(int, int) override { return 1; }
    int GetCellTextFormat(int, int, ItemData, int) override { return 0; }
    void OnHeaderClicked(int col) override;
    void OnCellActivated(int row, int, ItemData, const std::wstring&) override;
    void OnGetDispInfo(int row, int col, std::wstring& text) override;
    MarginCallFilters Filters() const;
    void ShowRows(bool resetCount);
    void Build();

    // Plain references that cannot be reseated or tested for null: the controller and the executor
    // have to exist before the window and outlive it.
    ApplicationController& controller_;
    AgentExecutor& executor_;
    // Held by value, so the margin-call data goes with the window, and the reference given out by
    // Rules() is valid no longer than that.
    MarginCallListRules rules_;
    CListCtrlEx* list_ = nullptr;
    window_kit::OutOfDateLine* outOfDate_ = nullptr;  // a child of the list
    // A member and not a heap object: it stops when the window is destroyed, so no tick can reach
    // a window that is gone.
    QTimer timer_;
    bool pickerOpen_ = false;
};

// "WatchDog-Supervisor Version": one per account; closing it asks the controller to drop it.
class WatchDogFrm final : public QDialog, public PopupWindowBase<IWatchDogFrm> {
public:
    WatchDogFrm(ApplicationController& controller, AgentExecutor& executor);
    ~WatchDogFrm() override;

    void CreateModeless(QWidget* parent);
    bool SetMarginCall(bool flag, const qmx::ZqSharedPtrT<api::IMarginCallDetail>& record) override;
    void OnSms();
    void OnSave();

    QLabel* Label(int id) const;
    QLineEdit* Edit(int id) const;
    QCheckBox* Box(int id) const;
    QRadioButton* Radio(int id) const;
    CButtonEx* Button(int id) const;
    CListCtrlEx* History() const { return history_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ApplicationController& controller_;
    AgentExecutor& executor_;
    // Shared and const: the window keeps the record alive while it holds it, but cannot change it
    // through this pointer. It starts empty, so a reader has to allow for having no record.
    std::shared_ptr<const MarginCallView> record_;
    // A handler of the plain base type, where the other three windows inherit privately from it.
    // The history list thus gets that type's default answers, and the window overrides none of
    // them.
    CListCtrlEx::CallbackHandler historyRows_;
    CListCtrlEx* history_ = nullptr;
    bool ended_ = false;
};

// "Margin Table": one per run, hidden when closed.
class MarginTableFrm final : public QDialog,
                             public PopupWindowBase<IMarginTableFrm>,
                             private CListCtrlEx::CallbackHandler,
                             private ListDisplayInfoSource {
public:
    MarginTableFrm(ApplicationController& controller, AgentExecutor& executor);
    ~MarginTableFrm() override;

    void CreateModeless();
    void MoveToSavedPosition(const SavedWindowRecord& record) override;
    void ResetClosedFlag() override { closed_ = false; }
    // Reports the flag and not Qt's visibility, so the two can differ: ResetClosedFlag clears the
    // flag without showing anything.
    bool IsClosed() const override { return closed_; }

    void RefreshContractList(bool showAll);
    void ClickRow(int row);
    void ActivateRow(int row);

    // Read access for callers; the rows can be changed through the window's own methods but not
    // through this reference.
    const ContractRowList& Rows() const { return rows_; }
    CListCtrlEx* List() const { return list_; }
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QLabel* Label(int id) const;
    QCheckBox* Box(int id) const;
    QRadioButton* Radio(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ColorRef GetRowBkColor(int row, ItemData) override {
        // Rows count from 0, so rows 0, 2 and 4 are tinted and rows 1, 3 and 5 are white. The low
        // byte of the colour is red: 0xB3E4FF means red 255, green 228 and blue 179.
        return row % 2 == 0 ? 0xB3E4FF : 0xFFFFFF;
    }
    int GetCellTextFormat(int, int, ItemData, int) override { return 45; }
    int GetHeaderTextFormat(int, int) override { return 1; }
    // Selection and activation drop the column, the item data and the text, and go to the public
    // methods. Code that calls ClickRow or ActivateRow with a row number therefore takes the same
    // path as the mouse.
    void OnCellSelected(int row, int, ItemData, const std::wstring&) override { ClickRow(row); }
    void OnCellActivated(int row, int, ItemData, const std::wstring&) override { ActivateRow(row); }
    void OnGetDispInfo(int row, int col, std::wstring& text) override;
    void UpdateTotalMargin();
    void ShowRows();

    ApplicationController& controller_;
    AgentExecutor& executor_;
    ContractRowList rows_;
    // Starts empty, so code that reads it has to allow for no contract being selected.
    qmx::ZqSharedPtrT<api::IContract> selected_;
    CListCtrlEx* list_ = nullptr;
    // Starts as true: a window that was built but not yet opened counts as closed until
    // ResetClosedFlag is called.
    bool closed_ = true;
};

// "Margin Calculator": one per run, emptied at every opening.
class MarginCalculatorFrm final : public QDialog,
                                  public PopupWindowBase<IMarginCalculatorFrm>,
                                  private CListCtrlEx::CallbackHandler,
                                  private ListDisplayInfoSource {
public:
    MarginCalculatorFrm(ApplicationController& controller, AgentExecutor& executor);
    ~MarginCalculatorFrm() override;

    void CreateModeless();
    void MoveToSavedPosition(const SavedWindowRecord& record) override;
    void ResetClosedFlag() override { closed_ = false; }
    bool IsClosed() const override { return closed_; }
    void Reset() override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    void AddOrReduce(bool add);
    void OnImport();
    void OnCalculate();

    const MarginCalculatorRules& Rules() const { return rules_; }
    CListCtrlEx* List() const { return list_; }
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QLabel* Label(int id) const;
    QPushButton* Button(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ColorRef GetRowBkColor(int row, ItemData) override {
        // RowColour is called on the class and not on rules_, so the colour follows from the row
        // number and cannot depend on the entries. The margin-call list differs here, since it
        // asks its rules object.
        return MarginCalculatorRules::RowColour(row);
    }
    int GetCellTextFormat(int, int, ItemData, int) override { return 9; }
    int GetHeaderTextFormat(int, int) override { return 1; }
    void OnCellSelected(int row, int, ItemData, const std::wstring&) override;
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        // The row and column are passed on untested, so any range check is up to CellText. Its
        // result replaces whatever the list had put into the text.
        text = rules_.CellText(row, col);
    }
    void Refuse(int textId);
    void SearchAccount();
    void SearchContract();

    ApplicationController& controller_;
    AgentExecutor& executor_;
    MarginCalculatorRules rules_;
    CListCtrlEx* list_ = nullptr;
    // Same meaning and same starting value as in the margin table: closed until the flag is reset.
    bool closed_ = true;
};

}  // namespace dorvane::vexa::frontend
