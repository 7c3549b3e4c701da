#pragma once
#include <QWidget>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/info/BrowserView.h"

// The small top-level window that shows one foreign contract's information page in an
// embedded browser. The application controller makes one per contract code; the window
// reports its close to the main view, which has the controller forget and destroy it.
namespace dorvane::vexa::frontend {

class ContractInfoViewFrm : public QWidget, private EventWindow {
public:
    ContractInfoViewFrm(EventBridge& bridge, QWidget* parent = nullptr);
    ~ContractInfoViewFrm() override;

    // Titles the window "  <title>", keeps the address and the code, and asks for the browser
    // over `dataFolder`; the page loads when the browser is ready. `parent` is not used: the
    // window is top-level.
    void CreateModeless(QWidget* parent, const std::wstring& title,
                        const std::wstring& contractCode, const std::wstring& address,
                        const std::wstring& dataFolder);

    const std::wstring& GetContractCode() const { return contractCode_; }
    const std::wstring& GetAddress() const { return address_; }
    WindowHandle handle() const { return registration_.handle(); }
    CBrowserView* browserView() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LResult OnEventMessage(unsigned, WParam, LParam) override { return 0; }

    class BrowserViewListener final : public CBrowserView::CBrowserViewHandler {
    public:
        explicit BrowserViewListener(ContractInfoViewFrm& window) : window_(window) {}
        void OnWebViewReady() override;

    private:
        ContractInfoViewFrm& window_;
    };

    EventBridge& bridge_;
    WindowRegistration registration_;
    BrowserViewListener listener_{*this};
    CBrowserView* view_ = nullptr;
    std::wstring address_;
    std::wstring contractCode_;
};

}  // namespace dorvane::vexa::frontend
