/*
 * Shows the server's time as large digits that a one-second timer keeps moving. Timer ticks and
 * query results both go into rules_, which answers whether a repaint is needed; paintEvent then
 * draws its text. Closing only hides the window, so ServerClockLauncher keeps one instance and
 * shows it again at the next button press.
 */
#include "gui/info/ServerTimeFrm.h"

#include <QCloseEvent>
#include <QPainter>

#include "api/include/IResults.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/info/InfoDialogKit.h"
#include "gui/info/InfoTexts.h"

namespace dorvane::vexa::frontend {

namespace {
constexpr int kTickMs = 1000;
// DrawText centred, without the single-line flag: the digits stand at the top.
constexpr int kClockTextFormat = 0x1 | 0x4;
}  // namespace

ServerTimeFrm::ServerTimeFrm(EventBridge& bridge, AgentGetter agent, QWidget* parent)
    : QWidget(parent, Qt::Window),
      bridge_(bridge),
      agent_(std::move(agent)),
      registration_(bridge.windows(), *this) {
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

ServerTimeFrm::~ServerTimeFrm() {
    timer_.stop();
    bridge_.unsubscribe(registration_.handle());
}

void ServerTimeFrm::CreateModeless() {
    setFont(info_kit::DialogFont());
    setWindowTitle(window_kit::Text(info_text::kServerTime));
    resize(info_kit::Du(0, 0, 153, 47).size());
    // The launcher calls CreateModeless before StartClock, so the subscription stands before the
    // first query is sent.
    bridge_.subscribe(registration_.handle(), kEventQueryResult);
}

void ServerTimeFrm::StartClock() {
    if (rules_.startClock()) timer_.start();
    // The server is asked at every start, even if startClock() returned false. The getter may be
    // empty or return null; then no query goes out.
    if (const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr)
        agent->queryServerTime(kServerTimeTag);
}

void ServerTimeFrm::OnTimer() {
    if (rules_.tick()) update();
}

LResult ServerTimeFrm::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    if (message != WM_VEXA_QUERY_RESULT) return 0;
    if (rules_.onQueryResult(wParam, reinterpret_cast<const QueryServerTimeResult*>(lParam)))
        update();
    return 0;
}

void ServerTimeFrm::paintEvent(QPaintEvent*) {
    if (!rules_.valid()) return;
    QPainter painter(this);
    painter.setFont(ToQFont(L"Arial", 65, 600));
    // Leaves a 2-pixel margin on each side: a 200 by 60 window gives 196 by 56 for the digits.
    painter.drawText(rect().adjusted(2, 2, -2, -2), ToQtTextFlags(kClockTextFormat),
                     QString::fromStdWString(rules_.text()));
}

void ServerTimeFrm::closeEvent(QCloseEvent* event) {
    rules_.close();
    timer_.stop();
    event->ignore();
    hide();
}

void ServerClockLauncher::OnServerTimeButton() {
    if (!window_) {
        window_ = std::make_unique<ServerTimeFrm>(bridge_, agent_);
        window_->CreateModeless();
        window_->showNormal();
    } else {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    window_->StartClock();
}

}  // namespace dorvane::vexa::frontend
