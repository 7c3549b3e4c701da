#pragma once
#include <QWidget>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/info/BrowserView.h"

class QGroupBox;
class QLabel;

// The "Market News" tab page: a heading over a framed area in which the vendor's news page is
// shown. The browser is made when the tab is first shown, so a user who never opens the tab
// never starts one.
namespace dorvane::vexa::frontend {

class NewsPage : public QWidget, private EventWindow {
public:
    static constexpr int kHeading = 1558;
    static constexpr int kFrame = 1557;

    NewsPage(EventBridge& bridge, QWidget* parent = nullptr);
    ~NewsPage() override;

    // A child of `parent` at `rect`, with its heading.
    void CreatePage(const QRect& rect, QWidget* parent);

    // WM_VEXA_PAGE_SHOWN: the browser on the first one only.
    void OnPageShown();

    WindowHandle handle() const { return registration_.handle(); }
    CBrowserView* browserView() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    class BrowserViewListener final : public CBrowserView::CBrowserViewHandler {
    public:
        explicit BrowserViewListener(NewsPage& page) : page_(page) {}
        void OnWebViewReady() override;

    private:
        NewsPage& page_;
    };

    WindowRegistration registration_;
    BrowserViewListener listener_{*this};
    QLabel* heading_ = nullptr;
    QGroupBox* frame_ = nullptr;
    CBrowserView* view_ = nullptr;
    bool browserMade_ = false;
};

}  // namespace dorvane::vexa::frontend
