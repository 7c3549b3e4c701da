/*
 * Binds a trade window's popup interface to its form parts: layout, shared events and the end are
 * all passed on to parts_. Closing is the one path with an order of its own: the picker check, the
 * subclass's hook, the end, and last the notice to the executor. Controls are looked up by object
 * name, so they must carry the name IdName gives their id.
 */
#include "gui/orders/trade/TradeFormWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

#include "gui/common/AgentExecutor.h"
#include "gui/common/WindowKit.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

// parts_ receives this dialog before the subclass's constructor body has run, so its widget
// pointers can only be filled in later.
template <typename Interface>
TradeFormWindow<Interface>::TradeFormWindow(ApplicationController& controller,
                                            AgentExecutor& executor, OrderActionHelper* helper,
                                            std::wstring key, PriceSubscriptionSet::Handler onPrice,
                                            std::function<void()> onReset, ClosedNotice closed)
    : QDialog(nullptr, window_kit::kOwnWindowFlags),
      PopupWindowBase<Interface>(*this, executor),
      controller_(controller),
      executor_(executor),
      parts_(*this, controller, executor, helper, std::move(key), std::move(onPrice),
             std::move(onReset)),
      closed_(closed) {}

template <typename Interface>
void TradeFormWindow<Interface>::GetLayout(SavedWindowRecord& record) const {
    parts_.RecordLayout(record, this->GetWindowRect());
}

template <typename Interface>
void TradeFormWindow<Interface>::Shutdown() {
    parts_.End(this->GetSafeHwnd());
}

template <typename Interface>
LResult TradeFormWindow<Interface>::OnEventMessage(unsigned message, WParam wParam, LParam) {
    parts_.OnSharedEvent(message, wParam);
    return 0;
}

template <typename Interface>
void TradeFormWindow<Interface>::closeEvent(QCloseEvent* event) {
    if (!parts_.AcceptClose(*event)) return;
    // The hook comes before Shutdown, so a subclass can still work with its parts before
    // parts_.End has run.
    OnClosing();
    Shutdown();
    (executor_.*closed_)(this->GetSafeHwnd());
}

// Null when no child has both that name and this type.
template <typename Interface>
QLineEdit* TradeFormWindow<Interface>::Edit(int id) const {
    return findChild<QLineEdit*>(window_kit::IdName(id));
}

template <typename Interface>
QCheckBox* TradeFormWindow<Interface>::Box(int id) const {
    return findChild<QCheckBox*>(window_kit::IdName(id));
}

template <typename Interface>
QLabel* TradeFormWindow<Interface>::Label(int id) const {
    return findChild<QLabel*>(window_kit::IdName(id));
}

// The member bodies live in this source file, so a window over a further interface needs its own
// line here or it does not link.
template class TradeFormWindow<IQuickTradeFrm>;
template class TradeFormWindow<IFastTradeFrm>;
template class TradeFormWindow<IAccumTradeFrm>;

}  // namespace dorvane::vexa::frontend
