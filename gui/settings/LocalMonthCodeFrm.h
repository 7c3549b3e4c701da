#pragma once
#include <QDialog>

#include "gui/controls/DataGrid.h"

// The "Month Code" window: the fixed table of month letters of options and futures.
namespace dorvane::vexa::frontend {

class EventBridge;
class SettingsContext;
class UIMetrics;

class LocalMonthCodeFrm : public QDialog, public CDataGrid::DataControlCallBack {
public:
    LocalMonthCodeFrm(SettingsContext& context, EventBridge& bridge, const UIMetrics& metrics,
                      QWidget* parent = nullptr);
    ~LocalMonthCodeFrm() override;

    // Builds and fills the window (hidden) with `parent` as its owner.
    void CreateFrame(QWidget* parent);
    CDataGrid* Grid() const { return grid_; }

    int GetCellTextFormat(int, int, ItemData, int) override;

protected:
    // Enter, like Escape and the close box, only hides the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const UIMetrics& metrics_;
    CDataGrid* grid_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
