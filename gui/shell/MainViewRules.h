#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "gui/common/TabPageMakers.h"
#include "gui/controls/UIMetrics.h"

// The main view's state that needs no window: the connection lights, the new-activity marks of
// its two tab controls and the account label's colour. The view draws what these say.
namespace dorvane::vexa::frontend {

// The lights "W" (gateway), "P" (prices) and "O" (orders): green while up, red while down.
inline constexpr ColorRef kLightUp = 0x00FF00;
inline constexpr ColorRef kLightDown = 0x0000FF;
inline ColorRef LightColour(bool up) {
    return up ? kLightUp : kLightDown;
}

// "P" and "O" follow the messaging link (`messagingState`: -1 never heard of, 0 closed, 1 open).
// They start green, but a link not open 10 s after the login's end shows red until it opens; a
// link that could not be started (`started` false) is red from the start.
inline constexpr std::uint64_t kMessagingGraceMs = 10000;
bool MessagingLightsUp(int messagingState, std::uint64_t msSinceLogin, bool started);

// A lost link is drawn red for at least kLinkLossMinRedMs from when the view hears of it,
// however soon it is back: a view busy through an outage (a long call, a burst of work) hears
// of the loss and of the return in one go, and would turn red and green again before anything
// was drawn, so that the trader never learns that the link was down for a while.
inline constexpr std::uint64_t kLinkLossMinRedMs = 2000;
class LinkLossHold {
public:
    void OnLinkLost(std::uint64_t nowMs) { redUntilMs_ = nowMs + kLinkLossMinRedMs; }
    // How much longer the red is held whatever the link does; 0 when it is not.
    std::uint64_t HeldForMs(std::uint64_t nowMs) const {
        return nowMs < redUntilMs_ ? redUntilMs_ - nowMs : 0;
    }

private:
    std::uint64_t redUntilMs_ = 0;
};

// "P" and "O" as drawn: the messaging link, held red after a loss.
inline constexpr std::uint64_t kMessagingMinRedMs = kLinkLossMinRedMs;
class MessagingLights {
public:
    // The grace for a link that has not opened yet counts from here (milliseconds of the
    // steady clock, as every time below).
    void OnLoginEnded(std::uint64_t nowMs) { loginEndMs_ = nowMs; }
    void OnLinkLost(std::uint64_t nowMs) { hold_.OnLinkLost(nowMs); }
    bool Up(int messagingState, std::uint64_t nowMs, bool started) const;
    std::uint64_t HeldForMs(std::uint64_t nowMs) const { return hold_.HeldForMs(nowMs); }

private:
    std::uint64_t loginEndMs_ = 0;
    LinkLossHold hold_;
};

// Order recoveries from the gateway as the user hears of them. One that got no answer is told
// (the first of a row, and always when the user asked for it) and retried once by itself after
// kRetryDelayMs; after that only "Recover Order" tries again. "Recover Order OK" only answers
// the user's own request that the gateway answered. While the gateway link is down, a recovery
// that got no answer is no news and is not retried (the link's return brings one); the user's
// own request is told that the link is down.
class OrderRecoveryWatch {
public:
    static constexpr std::uint64_t kRetryDelayMs = 5000;
    enum class Tell { kNothing, kRecovered, kNotRecovered, kLinkDown };

    // "Recover Order": the next outcome answers the user; a pending retry is not needed.
    void OnUserRequest();
    bool userWaiting() const { return userWaiting_; }
    // `unknown`: some request's outcome is still unknown; the books are asked again on the
    // back-off until they tell, whatever the outcome of this recovery.
    Tell OnOutcome(bool answered, std::uint64_t nowMs, bool linkDown = false, bool unknown = false);
    // True once, when the automatic retry is due.
    bool RetryDue(std::uint64_t nowMs);

private:
    bool userWaiting_ = false;
    bool told_ = false;
    bool retried_ = false;
    std::optional<std::uint64_t> retryAtMs_;
};

// The text that tells the session the server ended: with the gateway's answer when it ended by
// refusing the relogin after a lost link.
inline constexpr int kTextReloginRefused = 9560;
std::wstring SessionEndText(const std::wstring& reloginRefusal);
// "Recover Order" while the gateway link is down: the link is tried again at once, or (this
// pause's try went early already) when the next try is due.
inline constexpr int kTextReconnectingNow = 9561;
inline constexpr int kTextReconnectingIn = 9564;
// The link's box while the link is up again and the server has not answered yet, and when it is
// lost again after it came up.
inline constexpr int kTextGatewayLinkLoggedIn = 9562;
inline constexpr int kTextGatewayLinkLostAgain = 9563;

// The one box that tells the trader of the gateway link after a loss. While it waits its turn
// and while it is open its text follows the link: lost (VEXA connects again by itself), logged in
// again and waiting for the server, back, lost again, or the session's end (a refused relogin's
// reason in place of the rest, at once). "Back" needs the link up and a recovery the gateway
// answered since: a login whose link is closed at once never says it. An outage is told: a loss
// opens the box unless it waits or is open already (its text changes) or the trader's last
// answer was to a box that said the link is down and it has not been back since (he knows).
class GatewayLinkBox {
public:
    enum class Text { kLost, kLostAgain, kLoggedIn, kBack, kSessionEnded };
    // What the view does after an event: nothing, queue the box (it opens with text()), or give
    // the open box text().
    enum class Act { kNothing, kQueue, kRetext };

    Act OnLinkLost();
    Act OnLinkUp();
    // An order recovery ended; `answered` when the gateway answered it.
    Act OnRecovery(bool answered);
    // The server ended the session (a refused relogin, a forced logout).
    Act OnSessionEnded();
    // The queued box opens: the text it shows.
    Text OnBoxOpened();
    // The trader answered the open box.
    void OnBoxAnswered();

    Text text() const;
    bool waiting() const { return box_ == Box::kQueued; }
    bool open() const { return box_ == Box::kOpen; }
    // The box, waiting or open, tells the session's end: the view does not tell it again.
    bool tellsSessionEnd() const { return ended_ && box_ != Box::kClosed; }
    // The trader answered the box while it told the session's end.
    bool sessionEndTold() const { return endTold_; }

private:
    enum class Box { kClosed, kQueued, kOpen };
    // The open box takes the text of the link now, when it differs.
    Act Retext();

    Box box_ = Box::kClosed;
    bool up_ = true;         // the link as last heard of
    bool answered_ = true;   // a recovery was answered since it came up
    bool outage_ = false;    // from a loss until the link is back
    bool returned_ = false;  // it came up since the loss the box first told
    bool ended_ = false;
    bool knowsDown_ =
        false;  // the last box answered said the link is down, and it was not back since
    bool endTold_ = false;
    Text shown_ = Text::kLost;  // the open box's text
};

// The words of the link's box; the session's end names a refused relogin's reason.
std::wstring GatewayLinkBoxText(GatewayLinkBox::Text text, const std::wstring& reloginRefusal);

// What "Recover Order" while the gateway link is down says, for the agent's answer to the
// request to connect again at once: trying now, the next try's time, or that it is down.
std::wstring ReconnectNowText(int answer);

// Tab marks: a bar at the right end of a tab item that has news the user has not looked at.
inline constexpr ColorRef kOrderPanelMarkColour = 0x008000;
inline constexpr ColorRef kMainTabMarkColour = 0x00FFFF;
inline constexpr int kLocalPanel = 0;
inline constexpr int kForeignPanel = 1;

class MainViewMarks {
public:
    // Which tab item an order update marked (and so needs a repaint).
    struct Marked {
        bool mainTabs = false;  // tab control of the twelve pages, else the order panels
        int index = -1;
    };
    // An order update while `shownMainTab` and `shownPanel` are the selected tabs. Stop orders
    // ("SO", "SP", "SW", any case) mark the stop-limit tab; others mark their order panel,
    // once per order number in a row.
    std::optional<Marked> OnOrderUpdate(bool localContract, const std::wstring& status,
                                        const std::wstring& orderNo, int shownMainTab,
                                        int shownPanel);
    // The user selected a tab: the stop-limit tab clears its mark; any panel clears the
    // panel mark. True when a mark was cleared.
    bool OnMainTabSelected(int index);
    bool OnPanelSelected(int index);

    int mainTabMark() const { return mainTabMark_; }
    int orderPanelMark() const { return orderPanelMark_; }

private:
    int mainTabMark_ = -1;
    int orderPanelMark_ = -1;
    std::wstring lastLocalOrderNo_;
    std::wstring lastForeignOrderNo_;
};

// Label "A/C": 0 the system colours, 1 a foreign account, 2 a foreign account of kind "P".
int AccountLabelState(bool accountKnown, bool isLocal,
                      const std::optional<std::wstring>& foreignState);
// Its background for a state; nullopt keeps the system colour.
std::optional<ColorRef> AccountLabelColour(int state);
// The name text of an account: "(AE code),name".
std::wstring AccountInfoText(const std::wstring& aeCode, const std::wstring& name);

// The window title: "--- UAT Server ---" for an overridden gateway, "--- Game Server ---" on
// network 1, then " <product> [User:<id>] Version:<version>".
std::wstring MainWindowTitle(bool gatewayOverridden, int networkIndex, const std::wstring& product,
                             const std::wstring& loginId, const std::wstring& version);

// The frame's fixed size: 1190 x 950 in display class 1, else 1024 x 770.
struct FrameSize {
    int width = 0;
    int height = 0;
};
FrameSize MainFrameSize(int displayClass);

}  // namespace dorvane::vexa::frontend
