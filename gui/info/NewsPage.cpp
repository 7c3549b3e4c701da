/*
 * Lays out a heading above a frame and puts a browser into the frame on demand. A page-shown
 * message reaches OnEventMessage, which calls OnPageShown to request the browser; when that is
 * ready, the listener navigates it to the address NewsPageAddress gives. Before the first showing
 * view_ is null, which resizing has to allow for.
 */
#include "gui/info/NewsPage.h"

#include <QGroupBox>
#include <QLabel>

#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/BrowserData.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

NewsPage::NewsPage(EventBridge& bridge, QWidget* parent)
    : QWidget(parent), registration_(bridge.windows(), *this) {
    setFont(info_kit::DialogFont());
    heading_ = Named(new QLabel(this), kHeading);
    heading_->setGeometry(Du(7, 4, 127, 21));
    heading_->setFont(ToQFont(L"Arial", 28, 0));
    window_kit::PaintText(*heading_, info_kit::kPageTitleColour);
    frame_ = Named(new QGroupBox(this), kFrame);
    frame_->setGeometry(Du(1, 27, 436, 295));
}

NewsPage::~NewsPage() = default;

void NewsPage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);
    heading_->setText(Text(info_text::kMarketNews));
}

LResult NewsPage::OnEventMessage(unsigned message, WParam, LParam) {
    if (message == WM_VEXA_PAGE_SHOWN) OnPageShown();
    return 0;
}

void NewsPage::OnPageShown() {
    if (browserMade_) return;
    // Set before the call rather than judged from view_, so a request that yields null is not
    // repeated at each later showing.
    browserMade_ = true;
    view_ = CBrowserView::CreateBrowserView(frame_, &listener_, BrowserDataFolder());
}

void NewsPage::BrowserViewListener::OnWebViewReady() {
    const std::wstring address = NewsPageAddress();
    // With an empty address the browser stays made but is sent nowhere.
    if (!address.empty()) page_.view_->Navigate(address);
}

void NewsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_ != nullptr) view_->Resize(rect());
}

}  // namespace dorvane::vexa::frontend
