/*
 * Builds and runs the message boxes behind the UserMessagePresenter interface. SystemBoxPresenter
 * makes a fresh SystemConfirmFrm or SystemInfoFrm per call, sets its text and runs it, and
 * forwards the plain boxes to another presenter; PlainMessageBoxes answers all four requests with
 * standard Qt widgets. In the program's own boxes the layout is settled in DoModal: InitDialog
 * fills in the text, widens the box if needed, then lets FitLines add height. The text must
 * therefore be set before DoModal.
 */
#include "gui/services/dialogs/SystemBoxes.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "gui/common/QuestionFocus.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/dialogs/MessageBoxRules.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {
// Label position in pixels when a box is widened, but in dialog units when the constructor passes
// it through Du.
constexpr int kLabelX = 7;
constexpr int kLabelY = 18;
}  // namespace

// Lays out the template size in dialog units; the subclasses add their buttons. The label starts
// one line high, 8 units, and FitLines enlarges it later.
SystemBoxBase::SystemBoxBase(QWidget* parent, int templateWidthDu, int templateHeightDu,
                             int panelHeightDu, int labelId, int labelWidthDu)
    : QDialog(parent) {
    setFont(info_kit::DialogFont());
    setWindowTitle(QStringLiteral("VEXA"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(Du(0, 0, templateWidthDu, templateHeightDu).size());
    // The white panel: a frame filled white, the text transparent on it.
    panel_ = Named(new QFrame(this), 1421);
    panel_->setFrameShape(QFrame::Box);
    panel_->setFrameShadow(QFrame::Sunken);
    panel_->setAutoFillBackground(true);
    QPalette white = panel_->palette();
    white.setColor(QPalette::Window, ToQColor(0xFFFFFF));
    panel_->setPalette(white);
    panel_->setGeometry(Du(0, 0, templateWidthDu, panelHeightDu));
    label_ = Named(new QLabel(this), labelId);
    label_->setTextFormat(Qt::PlainText);
    label_->setGeometry(Du(kLabelX, kLabelY, labelWidthDu, 8));
}

// InitDialog runs here and not in the constructor, where a virtual call would not reach the
// subclass and the text would not be known. Escape and the close box give other results than
// kIdYes and so become kIdCancel.
int SystemBoxBase::DoModal() {
    InitDialog();
    return RunModal(*this) == kIdYes ? kIdYes : kIdCancel;
}

int SystemBoxBase::MeasureText() const {
    // The widest of its lines.
    const QFontMetrics metrics(label_->font());
    int widest = 0;
    // Lines are measured one by one, so a short line followed by a long one gives the width of the
    // long one, not their sum. An empty text gives 0.
    for (const QString& line : Q(text_).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Call this after any widening, because it measures at the label's final width and shifts the
// buttons from their final positions.
void SystemBoxBase::FitLines(const std::vector<QPushButton*>& buttons) {
    // A text of several lines (a list of requests) grows the box downwards by its extra lines;
    // the buttons move down with the panel's end.
    const QFontMetrics metrics(label_->font());
    // The height limit of 1 << 20 pixels is far beyond any real text, so the rectangle returned
    // has the height the text itself needs.
    const int needed = metrics
                           .boundingRect(QRect(0, 0, label_->width(), 1 << 20), label_->alignment(),
                                         label_->text())
                           .height();
    // With a label 16 pixels high and a text needing 48, extra is 32: the label becomes 48 high,
    // and the panel, the box and the button positions each gain 32. A text that fits gives 0 or
    // less and changes nothing.
    const int extra = needed - label_->height();
    if (extra <= 0) return;
    label_->resize(label_->width(), needed);
    panel_->resize(panel_->width(), panel_->height() + extra);
    resize(width(), height() + extra);
    for (QPushButton* button : buttons) button->move(button->x(), button->y() + extra);
}

QPushButton* SystemBoxBase::MakeButton(int controlId, const QString& caption, int xDu, int yDu) {
    auto* button = Named(new QPushButton(caption, this), controlId);
    button->setGeometry(Du(xDu, yDu, 50, 14));
    // Keeps QDialog from making a focused button the default on its own; the constructors name the
    // button for Enter through AnswerByEnter.
    button->setAutoDefault(false);
    return button;
}

// The captions stay empty until InitDialog loads them. "No" ends with kIdCancel, the same result
// as dismissing the box.
SystemConfirmFrm::SystemConfirmFrm(QWidget* parent)
    : SystemBoxBase(parent, 161, 79, 55, kText, 149) {
    yes_ = MakeButton(kYesButton, QString(), 18, 58);
    no_ = MakeButton(kNoButton, QString(), 92, 58);
    connect(yes_, &QPushButton::clicked, this, [this] { done(kIdYes); });
    connect(no_, &QPushButton::clicked, this, [this] { done(kIdCancel); });
    AnswerByEnter(*this, *yes_);
}

void SystemConfirmFrm::InitDialog() {
    label_->setText(Q(text_));
    yes_->setText(Text(info_text::kYes));
    no_->setText(Text(info_text::kNo));
    // The text width, the current box width and the button width decide whether the template is
    // too narrow. If it is not, the constructor's geometry stands.
    const BoxWidening w = ConfirmBoxWidening(MeasureText(), width(), yes_->width());
    if (w.widen) {
        // Widening keeps the heights of box, panel and label; extra lines are left to FitLines
        // below.
        resize(w.width, height());
        panel_->setGeometry(0, 0, w.width, panel_->height());
        label_->setGeometry(kLabelX, kLabelY, w.labelWidth, label_->height());
        yes_->move(w.firstButtonX, w.buttonY);
        no_->move(w.secondButtonX, w.buttonY);
    }
    FitLines({yes_, no_});
}

SystemInfoFrm::SystemInfoFrm(QWidget* parent) : SystemBoxBase(parent, 239, 62, 42, kText, 208) {
    ok_ = MakeButton(kOkButton, QStringLiteral("OK"), 90, 45);
    // "OK" ends with kIdYes, the one result that DoModal passes through as a confirmation.
    connect(ok_, &QPushButton::clicked, this, [this] { done(kIdYes); });
    AnswerByEnter(*this, *ok_);
}

void SystemInfoFrm::InitDialog() {
    label_->setText(Q(text_));
    // The same steps as in the confirm box, with one button to place.
    const BoxWidening w = InfoBoxWidening(MeasureText(), width(), ok_->width());
    if (w.widen) {
        resize(w.width, height());
        panel_->setGeometry(0, 0, w.width, panel_->height());
        label_->setGeometry(kLabelX, kLabelY, w.labelWidth, label_->height());
        ok_->move(w.firstButtonX, w.buttonY);
    }
    FitLines({ok_});
}

int PlainMessageBoxes::messageBoxOk(const std::wstring& caption, const std::wstring& text) {
    QMessageBox box(QMessageBox::Information, Q(caption), Q(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // The result is dropped: there is a single answer, so dismissing the box also counts as OK.
    RunModal(box);
    return kIdOk;
}

int PlainMessageBoxes::messageBoxYesNo(const std::wstring& caption, const std::wstring& text) {
    // The box lives on the stack and owns its labels, buttons and layouts as children, so they go
    // with it on return. The click handlers may capture it by reference because RunModal ends
    // before that.
    QDialog box;
    box.setWindowTitle(Q(caption));
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(Q(text), &box);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* yes = Named(new QPushButton(Text(info_text::kYes), &box), kYesButton);
    auto* no = Named(new QPushButton(Text(info_text::kNo), &box), kNoButton);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch();
    layout->addLayout(buttons);
    QObject::connect(yes, &QPushButton::clicked, &box, [&box] { box.done(kIdYes); });
    QObject::connect(no, &QPushButton::clicked, &box, [&box] { box.done(kIdNo); });
    AnswerByEnter(box, *yes);
    // Escape and the close box end with neither button's id, and the comparison turns them into
    // kIdNo.
    return RunModal(box) == kIdYes ? kIdYes : kIdNo;
}

int PlainMessageBoxes::confirmDialog(const std::wstring& text) {
    // Translates kIdNo into kIdCancel, so callers get the same pair of answers as from
    // SystemConfirmFrm.
    return messageBoxYesNo(GetMessageBoxTitle(), text) == kIdYes ? kIdYes : kIdCancel;
}

int PlainMessageBoxes::infoDialog(const std::wstring& text) {
    messageBoxOk(GetMessageBoxTitle(), text);
    // Reports kIdYes however the box was closed, whereas SystemInfoFrm gives kIdCancel when it is
    // dismissed.
    return kIdYes;
}

int SystemBoxPresenter::messageBoxOk(const std::wstring& caption, const std::wstring& text) {
    // Without a presenter nothing is shown and the call returns at once.
    return messageBoxes_ ? messageBoxes_->messageBoxOk(caption, text) : kIdOk;
}

int SystemBoxPresenter::messageBoxYesNo(const std::wstring& caption, const std::wstring& text) {
    // The answer without a presenter is the refusal, so an action that hangs on the question does
    // not go ahead unasked.
    return messageBoxes_ ? messageBoxes_->messageBoxYesNo(caption, text) : kIdNo;
}

int SystemBoxPresenter::confirmDialog(const std::wstring& text) {
    // A new box starts from the template size, so growth for an earlier long text does not carry
    // over.
    SystemConfirmFrm box;
    box.SetText(text);
    return box.DoModal();
}

int SystemBoxPresenter::infoDialog(const std::wstring& text) {
    SystemInfoFrm box;
    box.SetText(text);
    return box.DoModal();
}

}  // namespace dorvane::vexa::frontend
