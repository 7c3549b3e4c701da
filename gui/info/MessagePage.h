#pragma once
#include <QWidget>
#include <string>

#include "api/include/IAgent.h"
#include "gui/controls/ListCallbackHandler.h"

class QLabel;
class QTextEdit;

// The "Message" tab page: the service provider's messages (newest first) and the agreement
// text the API library received at login, read once when the page is made, read-only.
namespace dorvane::vexa::frontend {

class MessagePage : public QWidget {
public:
    static constexpr int kMessagesCaption = 1450;
    static constexpr int kMessagesBox = 1108;
    static constexpr int kAgreementCaption = 1449;
    static constexpr int kAgreementBox = 1109;

    // `font` is the boxes' face (the program's dialog font).
    MessagePage(qmx::ZqSharedPtrT<api::IAgent> agent, const FontSpec& font,
                QWidget* parent = nullptr);
    // A child of `parent` at `rect`, its boxes filled from the agent.
    void CreatePage(const QRect& rect, QWidget* parent);

    std::wstring messagesText() const;
    std::wstring agreementText() const;
    QTextEdit* messagesBox() const { return messages_; }
    QTextEdit* agreementBox() const { return agreement_; }

private:
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    FontSpec font_;
    QLabel* messagesCaption_ = nullptr;
    QLabel* agreementCaption_ = nullptr;
    QTextEdit* messages_ = nullptr;
    QTextEdit* agreement_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
