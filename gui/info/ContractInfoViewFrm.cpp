/*
 * Shows one page address in an embedded browser inside a fixed-size window. CreateModeless stores
 * the address and requests the browser, whose ready callback then starts the navigation. A close
 * goes through Qt's usual handling first and is then announced over the bridge under the window's
 * handle.
 */
#include "gui/info/ContractInfoViewFrm.h"

#include <QCloseEvent>

#include "gui/common/WindowKit.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

ContractInfoViewFrm::ContractInfoViewFrm(EventBridge& bridge, QWidget* parent)
    : QWidget(parent, window_kit::kOwnWindowFlags | Qt::MSWindowsFixedSizeDialogHint),
      bridge_(bridge),
      registration_(bridge.windows(), *this) {
    setFont(info_kit::DialogFont());
    setFixedSize(info_kit::Du(0, 0, 291, 357).size());
}

ContractInfoViewFrm::~ContractInfoViewFrm() = default;

void ContractInfoViewFrm::CreateModeless(QWidget* /*parent*/, const std::wstring& title,
                                         const std::wstring& contractCode,
                                         const std::wstring& address,
                                         const std::wstring& dataFolder) {
    // Qt's one-argument setParent would reset the window flags, so the current ones are passed
    // back in.
    setParent(nullptr, windowFlags());
    setWindowTitle(window_kit::Q(L"  " + title));
    // Stored before the browser is requested, because the ready callback reads it.
    address_ = address;
    view_ = CBrowserView::CreateBrowserView(this, &listener_, dataFolder);
    contractCode_ = contractCode;
}

void ContractInfoViewFrm::BrowserViewListener::OnWebViewReady() {
    window_.view_->Navigate(window_.address_);
}

void ContractInfoViewFrm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    bridge_.notifyMainContractInfoClosed(handle());
}

}  // namespace dorvane::vexa::frontend
