#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "gui/orders/trade/TradeFormParts.h"
#include "gui/services/windowkit/PopupWindowBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The steps the three trade windows take alike as popups: the layout record, the end, the
// close (ignored while a picker is open, then reported to the main view) and the shared
// events, over their form parts. Made for the quick-, fast- and accumulate-trade interfaces.
namespace dorvane::vexa::frontend {

template <typename Interface>
class TradeFormWindow : public QDialog, public PopupWindowBase<Interface> {
public:
    // The main view's notice of a closed window of this kind.
    using ClosedNotice = void (AgentExecutor::*)(WindowHandle);

    void GetLayout(SavedWindowRecord& record) const override;
    void Shutdown() override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    const std::wstring& Key() const { return parts_.Key(); }
    TradeFormParts& Parts() { return parts_; }
    // The window's controls by their ids.
    QLineEdit* Edit(int id) const;
    QCheckBox* Box(int id) const;
    QLabel* Label(int id) const;

protected:
    TradeFormWindow(ApplicationController& controller, AgentExecutor& executor,
                    OrderActionHelper* helper, std::wstring key,
                    PriceSubscriptionSet::Handler onPrice, std::function<void()> onReset,
                    ClosedNotice closed);

    void closeEvent(QCloseEvent* event) override;
    // A close that goes ahead, before the window's end.
    virtual void OnClosing() {}

    ApplicationController& controller_;
    AgentExecutor& executor_;
    TradeFormParts parts_;
    bool built_ = false;

private:
    ClosedNotice closed_;
};

}  // namespace dorvane::vexa::frontend
