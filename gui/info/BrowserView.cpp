/*
 * Hosts a browser page in a framed widget, with the browser itself supplied by a replaceable
 * engine. Creation asks the engine for a surface at once but marks the view ready later, from the
 * event loop, so the caller has the view before its listener is told. Until then addresses are
 * dropped. If no surface can be made, a label with the reason takes its place and the view never
 * becomes ready.
 */
#include "gui/info/BrowserView.h"

#include <QLabel>
#include <QTimer>

#include "gui/common/DesktopServices.h"
#include "gui/common/WindowKit.h"
#include "gui/services/dialogs/BrowserData.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {

namespace {

// Returned by reference so that SetBrowserEngine can assign through it.
BrowserEngine*& InstalledEngine() {
    static BrowserEngine* engine = nullptr;
    return engine;
}

// Counts up from 3000, so the second view gets 3001; ids of destroyed views are not used again.
int NextBrowserViewId() {
    static int next = kFirstBrowserViewId;
    return next++;
}

}  // namespace

BrowserEngine* SetBrowserEngine(BrowserEngine* engine) {
    BrowserEngine* previous = InstalledEngine();
    InstalledEngine() = engine;
    return previous;
}

CBrowserView::CBrowserView(QWidget* parent, int controlId) : QFrame(parent), controlId_(controlId) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    window_kit::Named(this, controlId_);
}

CBrowserView::~CBrowserView() = default;

CBrowserView* CBrowserView::CreateBrowserView(QWidget* parent, CBrowserViewHandler* listener,
                                              const std::wstring& dataFolder) {
    auto* view = new CBrowserView(parent, NextBrowserViewId());
    view->listener_ = listener;
    if (parent != nullptr) view->setGeometry(parent->contentsRect());
    view->show();

    BrowserEngine* engine = InstalledEngine();
    // The view stays an empty frame and its listener gets no ready notice.
    if (engine == nullptr) return view;
    if (dataFolder.empty()) {
        InfoLog(L"CreateBrowserView", L"no private data folder; no browser");
        view->ShowUnavailable(L"the browser has no private data folder");
        return view;
    }
    // One reading of the clock serves both the check and the stamp below.
    const auto now = ::vexa::platform::CurrentClock().Now();
    const bool clear = BrowsingDataClearingDue(dataFolder, now);
    std::wstring whyNot;
    view->surface_ = engine->createSurface(*view, dataFolder, clear, whyNot);
    if (!view->surface_) {
        view->ShowUnavailable(whyNot.empty() ? L"the browser cannot start" : whyNot);
        return view;
    }
    // Stamped only after the surface exists, so a failed start leaves the clearing due for the
    // next attempt.
    if (clear) StampBrowsingDataCleared(dataFolder, now);
    // The browser reports ready from the event loop, as an asynchronous start does.
    QTimer::singleShot(0, view, [view] { view->OnBrowserCreated(); });
    return view;
}

// In place of the page, rather than an empty area the user cannot tell from a slow page.
void CBrowserView::ShowUnavailable(const std::wstring& reason) {
    unavailable_ = new QLabel(
        QStringLiteral("The page cannot be shown: %1.").arg(QString::fromStdWString(reason)), this);
    unavailable_->setAlignment(Qt::AlignCenter);
    unavailable_->setWordWrap(true);
    unavailable_->setMargin(8);
    unavailable_->setGeometry(contentsRect());
    unavailable_->show();
}

// Runs from a zero timer bound to the view, so Qt drops the call if the view is destroyed first.
// The flag is set before the listener is told, because owners navigate from that notice and
// Navigate would otherwise drop the address.
void CBrowserView::OnBrowserCreated() {
    ready_ = true;
    if (listener_ != nullptr) listener_->OnWebViewReady();
    surface_->lockDown();
    surface_->onNewWindowRequested = [this](const std::wstring& url) { OnNewWindowRequested(url); };
    surface_->setBounds(contentsRect());
}

void CBrowserView::OnNewWindowRequested(const std::wstring& url) {
    if (!IsWebAddress(url)) {
        InfoLog(L"OnNewWindowRequested", L"not an http(s) address, refused: " + url);
        return;
    }
    // The page that asked for a new window is replaced by the requested one in this same view.
    surface_->navigate(url);
}

void CBrowserView::Navigate(const std::wstring& url) {
    // Being ready implies a surface, since the timer is started only after one was made.
    if (!ready_) return;
    surface_->navigate(url);
}

void CBrowserView::Resize(const QRect& rect) {
    if (ready_) surface_->setBounds(rect);
    // The view is resized before the label, which takes its area from the new contents rectangle.
    setGeometry(0, 0, rect.width(), rect.height());
    if (unavailable_ != nullptr) unavailable_->setGeometry(contentsRect());
}

}  // namespace dorvane::vexa::frontend
