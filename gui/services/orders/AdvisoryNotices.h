#pragma once
#include <QDialog>
#include <QFont>
#include <string>

#include "gui/services/orders/OrderActionHelper.h"

class QPushButton;
class QTextEdit;

// The two notices of an order marked as advisory: the reminder a client sees (such orders go
// through the account executive) and the suitability declaration a member of staff confirms.
namespace dorvane::vexa::frontend {

// Control ids.
inline constexpr int kAdvisoryTextId = 1190;
inline constexpr int kAdvisoryReminderOkId = 1197;
inline constexpr int kAdvisoryYesId = 1198;
inline constexpr int kAdvisoryNoId = 1199;

// The texts as shown, with the telephone numbers of the settings put in.
std::wstring AdvisoryReminderText();
std::wstring AdvisoryDeclarationText();
// The customer-services number ([Orders] CustomerServicesPhone) and the order desk's
// ([Orders] OrderDeskPhone).
std::wstring CustomerServicesPhone();
std::wstring OrderDeskPhone();

// The client reminder: one button, any way of closing it leaves the order unsent.
class AdvisoryUserNotifyFrm final : public QDialog {
public:
    explicit AdvisoryUserNotifyFrm(QWidget* parent = nullptr);

private:
    QTextEdit* text_;
    QPushButton* ok_;
};

// The staff declaration: Accepted from "Yes" (also Enter, the default button), Rejected from
// "No", Escape or the close box.
class AdvisoryAdminNotifyFrm final : public QDialog {
public:
    explicit AdvisoryAdminNotifyFrm(QWidget* parent = nullptr);

private:
    QTextEdit* text_;
    QPushButton* yes_;
    QPushButton* no_;
};

// The program's notices, run through window_kit::RunModal.
class DialogAdvisoryNotices final : public AdvisoryNoticeRunner {
public:
    bool confirmAdvisoryDeclaration() override;
    void showAdvisoryReminder() override;
};

}  // namespace dorvane::vexa::frontend
