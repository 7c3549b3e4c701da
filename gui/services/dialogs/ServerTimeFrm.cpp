/*
 * Shows the server's time in a window that is hidden rather than destroyed when closed.
 * ServerClockLauncher creates it on the first press and calls StartClock on every press; the
 * answer comes back through the event bridge to OnEventMessage, and the timer drives OnTimer in
 * between. Both paths change rules_ and request a repaint when it reports a change, and paintEvent
 * draws from rules_ alone.
 */
#include "gui/services/dialogs/ServerTimeFrm.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "api/include/IResults.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

namespace {
constexpr int kTickMs = 1000;
// DrawText centred, without the single-line flag: the digits stand at the top.
constexpr int kClockTextFormat = 0x1 | 0x4;
constexpr int kInset = 2;

QFont ClockFont() {
    return ToQFont(L"Arial", 65, 600);
}
}  // namespace

ServerTimeFrm::ServerTimeFrm(EventBridge& bridge, AgentGetter agent, QWidget* parent)
    : QWidget(parent, Qt::Window),
      bridge_(bridge),
      agent_(std::move(agent)),
      registration_(bridge.windows(), *this) {
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

// Ends both sources of calls, timer and bridge, while the members they use still exist.
ServerTimeFrm::~ServerTimeFrm() {
    timer_.stop();
    bridge_.unsubscribe(registration_.handle());
}

void ServerTimeFrm::CreateModeless() {
    setFont(info_kit::DialogFont());
    setWindowTitle(window_kit::Text(info_text::kServerTime));
    // The template's size, widened when the face here draws the digits wider than the one
    // the size was made for, so the seconds are never cut.
    QSize size = info_kit::Du(0, 0, 153, 47).size();
    const int digits = QFontMetrics(ClockFont()).horizontalAdvance(QStringLiteral("00:00:00"));
    // Room for the digits, the inset that paintEvent takes off on both sides, and 4 pixels to
    // spare: digits 300 pixels wide need at least 300 + 4 + 4 = 308.
    size.setWidth(std::max(size.width(), digits + 2 * kInset + 4));
    resize(size);
    bridge_.subscribe(registration_.handle(), kEventQueryResult);
}

void ServerTimeFrm::StartClock() {
    // Ticks before the first answer change nothing, because rules_ is not valid yet. A press while
    // the clock runs leaves the timer alone but still asks the server, which corrects any drift.
    if (rules_.startClock()) timer_.start();
    if (const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr)
        agent->queryServerTime(kServerTimeTag);
}

void ServerTimeFrm::OnTimer() {
    if (rules_.tick()) update();
}

LResult ServerTimeFrm::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    if (message != WM_VEXA_QUERY_RESULT) return 0;
    // rules_ checks the kind in wParam before it reads the object behind lParam, so other query
    // results are passed over.
    if (rules_.onQueryResult(wParam, reinterpret_cast<const QueryServerTimeResult*>(lParam)))
        update();
    return 0;
}

void ServerTimeFrm::paintEvent(QPaintEvent*) {
    if (!rules_.valid()) return;
    QPainter painter(this);
    painter.setFont(ClockFont());
    painter.drawText(rect().adjusted(kInset, kInset, -kInset, -kInset),
                     ToQtTextFlags(kClockTextFormat), QString::fromStdWString(rules_.text()));
}

// Ignoring the event keeps Qt from closing the window, so it is hidden by hand. Clearing the valid
// flag makes the next StartClock start the timer again.
void ServerTimeFrm::closeEvent(QCloseEvent* event) {
    rules_.close();
    timer_.stop();
    event->ignore();
    hide();
}

void ServerClockLauncher::OnServerTimeButton() {
    if (!window_) {
        window_ = std::make_unique<ServerTimeFrm>(bridge_, agent_);
        // CreateModeless subscribes the window for query results, so it has to come before
        // StartClock sends the query; otherwise the answer would have no receiver.
        window_->CreateModeless();
        window_->showNormal();
    } else {
        window_kit::ShowInFront(*window_);
    }
    window_->StartClock();
}

}  // namespace dorvane::vexa::frontend
