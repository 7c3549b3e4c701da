/*
 * Builds two captioned, read-only text boxes and fills them from the API agent. The constructor
 * makes and places the widgets, CreatePage then sets parent, texts and fonts and reads the agent,
 * and the two getters read back what the boxes hold. The agent is asked only in CreatePage, so
 * later changes on its side do not appear here.
 */
#include "gui/info/MessagePage.h"

#include <QLabel>
#include <QTextEdit>

#include "gui/common/ApiViews.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {

// The label is owned by `parent`, so callers keep a plain pointer. Its text stays empty until
// CreatePage sets it.
QLabel* Caption(QWidget* parent, int id, const QRect& rect) {
    auto* label = Named(new QLabel(parent), id);
    label->setGeometry(rect);
    label->setFont(ToQFont(L"Arial", 16, 0));
    window_kit::PaintText(*label, info_kit::kPageTitleColour);
    return label;
}

QTextEdit* Box(QWidget* parent, int id, const QRect& rect) {
    auto* box = Named(new QTextEdit(parent), id);
    box->setGeometry(rect);
    box->setReadOnly(true);
    // Concerns pasted or dropped input only; that markup in the agent's texts shows literally
    // comes from setPlainText in CreatePage.
    box->setAcceptRichText(false);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return box;
}

}  // namespace

MessagePage::MessagePage(qmx::ZqSharedPtrT<api::IAgent> agent, const FontSpec& font,
                         QWidget* parent)
    : QWidget(parent), agent_(std::move(agent)), font_(font) {
    setFont(info_kit::DialogFont());
    messagesCaption_ = Caption(this, kMessagesCaption, Du(3, 3, 186, 13));
    messages_ = Box(this, kMessagesBox, Du(0, 19, 434, 135));
    agreementCaption_ = Caption(this, kAgreementCaption, Du(4, 157, 141, 10));
    agreement_ = Box(this, kAgreementBox, Du(0, 172, 434, 148));
}

void MessagePage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);
    messagesCaption_->setText(Text(info_text::kMessageFromProvider));
    agreementCaption_->setText(Text(info_text::kAgreement));
    const QFont boxFont = ToQFont(font_.face, font_.height, font_.weight);
    messages_->setFont(boxFont);
    agreement_->setFont(boxFont);
    // Without an agent the page still has its captions and fonts, and both boxes stay empty.
    if (!agent_) return;
    // The list comes back in the agent's scratch text, which its next call overwrites: copy
    // it before anything else asks the agent.
    const std::wstring messages = TextOrEmpty(agent_->getTextList(true));
    messages_->setPlainText(Q(messages));
    agreement_->setPlainText(Q(TextOrEmpty(agent_->getMessageText())));
}

std::wstring MessagePage::messagesText() const {
    return messages_->toPlainText().toStdWString();
}

std::wstring MessagePage::agreementText() const {
    return agreement_->toPlainText().toStdWString();
}

}  // namespace dorvane::vexa::frontend
