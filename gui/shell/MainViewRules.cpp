/*
 * Turns order updates, messaging state, recovery outcomes and link events into tab marks, light
 * states, retry times and message texts, without touching a widget. The classes hold state between
 * calls and return what the caller is to do: set or clear a mark, tell an outcome, queue a box or
 * reword it. Times come in as milliseconds from the caller, so every call on one object must use
 * the same clock. The link box depends on being told when it opens and when it is answered.
 */
#include "gui/shell/MainViewRules.h"

#include <cwctype>

#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/shell/login/LoginRules.h"

namespace dorvane::vexa::frontend {

namespace {

// Case is ignored, so "sp" counts; the length test comes first because both characters are
// indexed.
bool IsStopOrderStatus(const std::wstring& status) {
    if (status.size() != 2 || std::towupper(status[0]) != L'S') return false;
    const wchar_t second = static_cast<wchar_t>(std::towupper(status[1]));
    return second == L'O' || second == L'P' || second == L'W';
}

}  // namespace

// A stop status concerns the main tabs alone and leaves the remembered order numbers untouched.
std::optional<MainViewMarks::Marked> MainViewMarks::OnOrderUpdate(bool localContract,
                                                                  const std::wstring& status,
                                                                  const std::wstring& orderNo,
                                                                  int shownMainTab,
                                                                  int shownPanel) {
    if (IsStopOrderStatus(status)) {
        if (shownMainTab == kStopLimitTab) return std::nullopt;
        mainTabMark_ = kStopLimitTab;
        return Marked{true, kStopLimitTab};
    }
    const int panel = localContract ? kLocalPanel : kForeignPanel;
    std::wstring& last = panel == kLocalPanel ? lastLocalOrderNo_ : lastForeignOrderNo_;
    if (orderNo == last) return std::nullopt;
    // Remembered even when the panel is showing: if order 7 arrives in view and the user then
    // switches panels, another update of 7 sets no mark. Just the latest number is kept, so 7, 8,
    // 7 counts as three new orders.
    last = orderNo;
    if (shownPanel == panel) return std::nullopt;
    orderPanelMark_ = panel;
    return Marked{false, panel};
}

bool MainViewMarks::OnMainTabSelected(int index) {
    if (index != kStopLimitTab || mainTabMark_ == -1) return false;
    mainTabMark_ = -1;
    return true;
}

// Selecting either panel clears the mark, whatever the index; the result says whether there was
// one to remove.
bool MainViewMarks::OnPanelSelected(int) {
    const bool had = orderPanelMark_ != -1;
    orderPanelMark_ = -1;
    return had;
}

int AccountLabelState(bool accountKnown, bool isLocal,
                      const std::optional<std::wstring>& foreignState) {
    // A foreign state that is present but not "P", even an empty one, gives 1; an absent one gives
    // 0.
    if (!accountKnown || isLocal || !foreignState) return 0;
    return *foreignState == L"P" ? 2 : 1;
}

std::optional<ColorRef> AccountLabelColour(int state) {
    switch (state) {
        case 1:
            // Blue is the high byte: red E0, green FF, blue FF.
            return 0xFFFFE0;  // light cyan
        case 2:
            return 0xEE82EE;  // violet
        default:
            return std::nullopt;
    }
}

std::wstring AccountInfoText(const std::wstring& aeCode, const std::wstring& name) {
    return L"(" + aeCode + L")," + name;
}

std::wstring MainWindowTitle(bool gatewayOverridden, int networkIndex, const std::wstring& product,
                             const std::wstring& loginId, const std::wstring& version) {
    std::wstring title;
    if (gatewayOverridden)
        title = L"--- UAT Server ---";
    else if (networkIndex == 1)
        title = L"--- Game Server ---";
    return title + L" " + product + L" [User:" + loginId + L"] Version:" + version;
}

FrameSize MainFrameSize(int displayClass) {
    return displayClass == 1 ? FrameSize{1190, 950} : FrameSize{1024, 770};
}

bool MessagingLightsUp(int messagingState, std::uint64_t msSinceLogin, bool started) {
    if (!started) return false;
    // A negative state means no report yet, and the light then stays up for the grace period after
    // login.
    if (messagingState >= 0) return messagingState == 1;
    return msSinceLogin < kMessagingGraceMs;
}

bool MessagingLights::Up(int messagingState, std::uint64_t nowMs, bool started) const {
    // The subtraction is unsigned: without the test, a time before the login end would wrap to a
    // huge value and end the grace at once.
    const std::uint64_t sinceLogin = nowMs > loginEndMs_ ? nowMs - loginEndMs_ : 0;
    return MessagingLightsUp(messagingState, sinceLogin, started) && HeldForMs(nowMs) == 0;
}

void OrderRecoveryWatch::OnUserRequest() {
    userWaiting_ = true;
    // The user's own request replaces a pending automatic retry.
    retryAtMs_.reset();
}

// Tells an unasked failure once per run of failures, but always answers a waiting user. A run ends
// with an answered recovery; a failure while the link is down neither counts towards it nor leaves
// a retry pending.
OrderRecoveryWatch::Tell OrderRecoveryWatch::OnOutcome(bool answered, std::uint64_t nowMs,
                                                       bool linkDown, bool unknown) {
    const bool user = userWaiting_;
    userWaiting_ = false;
    if (answered) {
        told_ = false;
        retried_ = false;
        retryAtMs_.reset();
        if (unknown) retryAtMs_ = nowMs + kRetryDelayMs;
        return user ? Tell::kRecovered : Tell::kNothing;
    }
    if (linkDown) {
        retryAtMs_.reset();
        return user ? Tell::kLinkDown : Tell::kNothing;
    }
    const bool tell = user || !told_;
    told_ = true;
    // A run gets one automatic retry, and a failed user request does not use it up. While the
    // outcome is unknown, each failure schedules another.
    if ((!retried_ && !user) || unknown) {
        retried_ = true;
        retryAtMs_ = nowMs + kRetryDelayMs;
    }
    return tell ? Tell::kNotRecovered : Tell::kNothing;
}

bool OrderRecoveryWatch::RetryDue(std::uint64_t nowMs) {
    if (!retryAtMs_ || nowMs < *retryAtMs_) return false;
    // Cleared so that one scheduled retry is reported once.
    retryAtMs_.reset();
    return true;
}

GatewayLinkBox::Text GatewayLinkBox::text() const {
    if (ended_) return Text::kSessionEnded;
    if (!up_) return returned_ ? Text::kLostAgain : Text::kLost;
    return answered_ ? Text::kBack : Text::kLoggedIn;
}

// A queued box needs no rewording, since its words are chosen when it opens.
GatewayLinkBox::Act GatewayLinkBox::Retext() {
    if (box_ != Box::kOpen || text() == shown_) return Act::kNothing;
    shown_ = text();
    return Act::kRetext;
}

GatewayLinkBox::Act GatewayLinkBox::OnLinkLost() {
    if (ended_ || !up_) return Act::kNothing;
    up_ = false;
    answered_ = false;
    // An outage lasts until a recovery is answered, not merely until the link is up. Down, up,
    // down without an answer is one outage, so a user who closed a box saying "lost" gets no
    // second one.
    if (!outage_) {
        outage_ = true;
        knowsDown_ = false;
    }
    if (box_ != Box::kClosed) return Retext();
    // He read that the link is down, and it has not been back since: nothing new.
    if (knowsDown_) return Act::kNothing;
    box_ = Box::kQueued;
    // Counts returns per box: a new box starts with kLost, and turns to kLostAgain if the link
    // comes back and drops before it is answered.
    returned_ = false;
    return Act::kQueue;
}

GatewayLinkBox::Act GatewayLinkBox::OnLinkUp() {
    if (ended_ || up_) return Act::kNothing;
    up_ = true;
    answered_ = false;
    returned_ = true;
    return Retext();
}

GatewayLinkBox::Act GatewayLinkBox::OnRecovery(bool answered) {
    // Only the link that is up now can have answered.
    if (ended_ || !answered || !up_) return Act::kNothing;
    answered_ = true;
    // With the outage over, the next loss is news again and may queue a box.
    outage_ = false;
    knowsDown_ = false;
    return Retext();
}

// Final: later link events change nothing. It queues no box itself, but one already waiting will
// open with the session-end words.
GatewayLinkBox::Act GatewayLinkBox::OnSessionEnded() {
    if (ended_) return Act::kNothing;
    ended_ = true;
    return Retext();
}

GatewayLinkBox::Text GatewayLinkBox::OnBoxOpened() {
    box_ = Box::kOpen;
    shown_ = text();
    return shown_;
}

void GatewayLinkBox::OnBoxAnswered() {
    if (box_ != Box::kOpen) return;
    box_ = Box::kClosed;
    // Judged by the words last shown, which are what the user read, not by the link's present
    // state.
    knowsDown_ = shown_ == Text::kLost || shown_ == Text::kLostAgain;
    endTold_ = endTold_ || shown_ == Text::kSessionEnded;
}

std::wstring SessionEndText(const std::wstring& reloginRefusal) {
    if (reloginRefusal.empty()) return LoadLocalizedString(kTextSessionEnded);
    // The gateway's reason as a refused login tells it.
    std::wstring text = LoadLocalizedString(kTextReloginRefused);
    const std::wstring reason = LoginFailureText(api::PresentValue(reloginRefusal.c_str()));
    // A text without the placeholder is left as it is.
    if (const std::size_t at = text.find(L"%1"); at != std::wstring::npos)
        text.replace(at, 2, reason);
    return text;
}

std::wstring GatewayLinkBoxText(GatewayLinkBox::Text text, const std::wstring& reloginRefusal) {
    switch (text) {
        case GatewayLinkBox::Text::kLost:
            return LoadLocalizedString(kTextGatewayLinkLost);
        case GatewayLinkBox::Text::kLostAgain:
            return LoadLocalizedString(kTextGatewayLinkLostAgain);
        case GatewayLinkBox::Text::kLoggedIn:
            return LoadLocalizedString(kTextGatewayLinkLoggedIn);
        case GatewayLinkBox::Text::kBack:
            return LoadLocalizedString(kTextGatewayLinkBack);
        case GatewayLinkBox::Text::kSessionEnded:
            break;
    }
    return SessionEndText(reloginRefusal);
}

std::wstring ReconnectNowText(int answer) {
    if (answer == 0) return LoadLocalizedString(kTextReconnectingNow);
    if (answer < 0) return LoadLocalizedString(kTextGatewayLinkDown);
    std::wstring text = LoadLocalizedString(kTextReconnectingIn);
    // Rounds milliseconds up to whole seconds: 1500 gives 2, 2000 gives 2, and 1 gives 1, so a
    // wait is never shown as 0.
    const int seconds = answer / 1000 + (answer % 1000 != 0 ? 1 : 0);
    if (const std::size_t at = text.find(L"%1"); at != std::wstring::npos)
        text.replace(at, 2, std::to_wstring(seconds));
    return text;
}

}  // namespace dorvane::vexa::frontend
