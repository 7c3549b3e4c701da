#pragma once
#include <QDialog>
#include <QWidget>
#include <memory>
#include <vector>

#include "gui/settings/HotKeyPageModel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

// The function-key settings window: two pages, "BUY" and "SELL", each the editor of one
// hot-key rule and the place where its function key places the market order.
namespace dorvane::vexa::frontend {

class LocalFunctionKeySettingsDetailPage : public QWidget {
public:
    // Not owned; both must outlive the page.
    LocalFunctionKeySettingsDetailPage(SettingsContext& context, EventBridge& bridge, bool buy,
                                       QWidget* parent = nullptr);
    ~LocalFunctionKeySettingsDetailPage() override;

    // Builds and fills the page, then subscribes to prices, settings changes and hot keys.
    void CreatePage(QWidget* parent);

    void OnSetAllKeys();
    void OnAddAutomaticOCO();
    void OnCheckAccount();
    void OnSearchContract();
    void OnSearchAccount();
    // An up-down arrow of the edit with `editId`.
    void OnStep(int editId, bool up);

    HotKeyPageModel& Model() { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HotKeyPageFields ReadFields() const;
    void ShowFields(const HotKeyPageFields& fields);
    void FillAccountCombo();
    QLineEdit* EditById(int controlId) const;
    void FocusControl(int controlId);

    SettingsContext& context_;
    HotKeyPageModel model_;
    QCheckBox* placeMarket_ = nullptr;
    QCheckBox* placeOCO_ = nullptr;
    QCheckBox* tPlus1_ = nullptr;
    QComboBox* marketSource_ = nullptr;
    QComboBox* autoSource_ = nullptr;
    QComboBox* account_ = nullptr;
    std::vector<QLineEdit*> edits_;  // every number and text edit, by object name
};

class LocalFunctionKeySettingsFrm : public QDialog {
public:
    LocalFunctionKeySettingsFrm(SettingsContext& context, EventBridge& bridge,
                                QWidget* parent = nullptr);
    ~LocalFunctionKeySettingsFrm() override;

    // Builds the window (hidden) with its two pages.
    void CreateFrame(QWidget* parent);
    const std::vector<std::shared_ptr<LocalFunctionKeySettingsDetailPage>>& Pages() const {
        return pages_;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    SettingsContext& context_;
    EventBridge& bridge_;
    QTabWidget* tabs_ = nullptr;
    std::vector<std::shared_ptr<LocalFunctionKeySettingsDetailPage>> pages_;
};

}  // namespace dorvane::vexa::frontend
