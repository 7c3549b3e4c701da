/*
 * Builds and runs two modal notices: a reminder with one button and a declaration answered with
 * Yes or No. Each dialog's constructor lays out a read-only text box and its buttons from dialog
 * units, and fills them with localized strings. DialogAdvisoryNotices makes a fresh dialog for
 * each call, so strings and the reminder's telephone number are read again every time. Only the
 * declaration's outcome goes back to the caller.
 */
#include "gui/services/orders/AdvisoryNotices.h"

#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include "gui/common/LocalizedText.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

namespace wk = window_kit;

constexpr int kTextTip = 5402;
constexpr int kTextReminderFirst = 5356;     // 5356 to 5358
constexpr int kTextDeclarationFirst = 5350;  // 5350 to 5355
constexpr int kTextReminderButton = 5359;    // empty in every language
constexpr int kTextYes = 5360;
constexpr int kTextNo = 5361;

// Dialog units of the "MS Shell Dlg" 8 templates in pixels (base units 6 x 13).
int DluX(int units) {
    return units * 3 / 2;
}
// Integer division drops the fraction: the reminder's height of 129 units gives 1677 / 8 = 209
// pixels.
int DluY(int units) {
    return units * 13 / 8;
}
// Position and size are truncated separately, so an edge can fall a pixel short: y 105 and height
// 14 give 170 + 22 = 192, while 119 units convert to 193.
QRect DluRect(int x, int y, int width, int height) {
    return {DluX(x), DluY(y), DluX(width), DluY(height)};
}

std::wstring Setting(const char* key) {
    return ::vexa::platform::Utf8ToWide(::vexa::platform::ReadSetting("Orders", key));
}

// Replaces the first %1 only. A text without the marker comes back unchanged, and an empty number
// just removes the marker.
std::wstring WithNumber(std::wstring text, const std::wstring& number) {
    const std::size_t at = text.find(L"%1");
    if (at != std::wstring::npos) text.replace(at, 2, number);
    return text;
}

// The dialog is the parent and deletes the box, so the pointer returned must not outlive it.
QTextEdit* MessageBox(QDialog& dialog, const QRect& rect, const std::wstring& text) {
    auto* edit = wk::Named(new QTextEdit(&dialog), kAdvisoryTextId);
    edit->setGeometry(rect);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFont(ToQFont(L"Arial", 18, 0));
    // A rich edit's slim inner margin, so the lines the box was sized for show whole.
    edit->document()->setDocumentMargin(2);
    // Set as plain text, so markup characters in a string or in the configured number show
    // literally.
    edit->setPlainText(wk::Q(text));
    return edit;
}

QPushButton* Button(QDialog& dialog, int id, const QRect& rect, const QString& caption) {
    auto* button = wk::Named(new QPushButton(caption, &dialog), id);
    button->setGeometry(rect);
    button->setFont(ToQFont(L"MS Shell Dlg", -11, 0));
    return button;
}

void SetUpDialog(QDialog& dialog, int width, int height) {
    dialog.setWindowTitle(wk::Text(kTextTip));
    dialog.setFixedSize(DluX(width), DluY(height));
    dialog.setModal(true);
}

}  // namespace

std::wstring CustomerServicesPhone() {
    return Setting("CustomerServicesPhone");
}

std::wstring OrderDeskPhone() {
    return Setting("OrderDeskPhone");
}

std::wstring AdvisoryReminderText() {
    return LoadLocalizedString(kTextReminderFirst) + L"\n" +
           LoadLocalizedString(kTextReminderFirst + 1) + L"\n" +
           WithNumber(LoadLocalizedString(kTextReminderFirst + 2), CustomerServicesPhone());
}

std::wstring AdvisoryDeclarationText() {
    std::wstring text;
    // Ids 5350 to 5354 each end with a line break; 5355 is appended after the loop without one, so
    // no blank line trails.
    for (int id = kTextDeclarationFirst; id < kTextDeclarationFirst + 5; ++id)
        text += LoadLocalizedString(id) + L"\n";
    return text + LoadLocalizedString(kTextDeclarationFirst + 5);
}

AdvisoryUserNotifyFrm::AdvisoryUserNotifyFrm(QWidget* parent) : QDialog(parent) {
    SetUpDialog(*this, 289, 129);
    text_ = MessageBox(*this, DluRect(0, 0, 289, 96), AdvisoryReminderText());
    ok_ = Button(*this, kAdvisoryReminderOkId, DluRect(120, 105, 50, 14),
                 wk::Q(LoadLocalizedStringInto(kTextReminderButton, L"OK")));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    ok_->setFocus();
}

AdvisoryAdminNotifyFrm::AdvisoryAdminNotifyFrm(QWidget* parent) : QDialog(parent) {
    SetUpDialog(*this, 435, 169);
    // The declaration's twelve lines need a few pixels more than the template's 131 units;
    // the box takes the free band above the buttons so the last line is not cut.
    text_ = MessageBox(*this, DluRect(0, 0, 434, 138), AdvisoryDeclarationText());
    // The buttons start at pixel 230 (Yes) and 229 (No), just below the text box, which ends at
    // 224.
    yes_ = Button(*this, kAdvisoryYesId, DluRect(103, 142, 58, 21), wk::Text(kTextYes));
    no_ = Button(*this, kAdvisoryNoId, DluRect(270, 141, 54, 22), wk::Text(kTextNo));
    yes_->setDefault(true);
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    yes_->setFocus();
}

bool DialogAdvisoryNotices::confirmAdvisoryDeclaration() {
    AdvisoryAdminNotifyFrm notice;
    // Anything but Accepted counts as not confirmed, so closing the dialog returns false.
    return wk::RunModal(notice) == QDialog::Accepted;
}

void DialogAdvisoryNotices::showAdvisoryReminder() {
    AdvisoryUserNotifyFrm notice;
    // The result is dropped, since every way of closing the reminder means the same.
    wk::RunModal(notice);
}

}  // namespace dorvane::vexa::frontend
