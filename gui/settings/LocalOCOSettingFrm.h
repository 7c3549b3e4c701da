#pragma once
#include <QDialog>
#include <memory>

#include "gui/controls/ListCtrlEx.h"
#include "gui/settings/OCOSettingEditor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The "OCO Setting" window: per-contract OCO settings edited on a copy and handed to the
// settings on "Ok". Closing it any other way only hides it.
namespace dorvane::vexa::frontend {

class EventBridge;
class SettingsContext;
class UIMetrics;

class LocalOCOSettingFrm : public QDialog {
public:
    LocalOCOSettingFrm(SettingsContext& context, EventBridge& bridge, const UIMetrics& metrics,
                       QWidget* parent = nullptr);
    ~LocalOCOSettingFrm() override;

    // Builds the window (hidden) and copies the settings' entries.
    void CreateFrame();

    void OnOkButton();
    void OnAddSave();
    void OnRemove();
    void OnContractChanged();
    void OnEnableMarkup();
    void SelectRow(int row);

    CListCtrlEx* List() const { return list_; }
    const OCOSettingEditor* Editor() const { return editor_.get(); }

protected:
    // Enter, like Escape and the close box, only hides the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ListCtrlDesc : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
        explicit ListCtrlDesc(LocalOCOSettingFrm& frame) : owner(frame) {}
        int GetHeaderTextFormat(int, int) override { return 1; }
        int GetCellTextFormat(int, int col, ItemData, int) override { return col == 0 ? 0 : 1; }
        void OnCellSelected(int row, int, ItemData, const std::wstring&) override {
            owner.SelectRow(row);
        }
        void OnGetDispInfo(int row, int col, std::wstring& text) override;
        LocalOCOSettingFrm& owner;
    };

    OCOSettingFields ReadFields() const;
    void ShowFields(const OCOSettingFields& fields);

    SettingsContext& context_;
    const UIMetrics& metrics_;
    ListCtrlDesc desc_{*this};
    std::unique_ptr<OCOSettingEditor> editor_;
    CListCtrlEx* list_ = nullptr;
    QComboBox* contract_ = nullptr;
    QLineEdit* triggerMarkup_ = nullptr;
    QLineEdit* markupBy_ = nullptr;
    QCheckBox* enableMarkup_ = nullptr;
    QCheckBox* autoOCO_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
