#pragma once
#include <QWidget>
#include <array>
#include <memory>

#include "gui/controls/ListCtrlEx.h"
#include "gui/settings/UserProfileRules.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The "Settings" tab page: the order-entry options and the account quick-search table.
namespace dorvane::vexa::frontend {

class EventBridge;
class SettingsContext;
class SettingsWindows;
class UIMetrics;

class UserProfilePage : public QWidget {
public:
    // Not owned; all must outlive the page.
    UserProfilePage(SettingsContext& context, EventBridge& bridge, SettingsWindows& windows,
                    const UIMetrics& metrics, QWidget* parent = nullptr);
    ~UserProfilePage() override;

    // Builds and fills the page inside `rect` of `parent`.
    void CreatePage(const QRect& rect, QWidget* parent);

    void OnSet();
    void OnSetAccounts();
    void OnSearchAccount();
    void OnMarkupChecked();
    void OnOCOSetting();
    void OnMonthCode();

    CListCtrlEx* AccountList() const { return list_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The A/C list's answers: centred captions, and nothing to do on a selection.
    struct AccountListCtrlDesc : CListCtrlEx::CallbackHandler {
        int GetHeaderTextFormat(int, int) override { return 1; }
        void OnCellSelected(int, int, ItemData, const std::wstring&) override {}
    };

    UserProfileForm ReadForm() const;

    SettingsContext& context_;
    EventBridge& bridge_;
    SettingsWindows& windows_;
    const UIMetrics& metrics_;
    AccountListCtrlDesc listDesc_;
    QLineEdit* defQuantity_ = nullptr;
    QLineEdit* maxQuantity_ = nullptr;
    QLineEdit* markup_ = nullptr;
    QLineEdit* warningPrice_ = nullptr;
    QLineEdit* warningPercent_ = nullptr;
    std::array<QCheckBox*, kProfileSwitchCount> switches_{};
    CListCtrlEx* list_ = nullptr;
    QPushButton* ocoSetting_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
