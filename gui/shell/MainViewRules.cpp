#include "gui/shell/MainViewRules.h"

#include <cwctype>

namespace dorvane::vexa::frontend {

namespace {

bool IsStopOrderStatus(const std::wstring& status) {
    if (status.size() != 2 || std::towupper(status[0]) != L'S') return false;
    const wchar_t second = static_cast<wchar_t>(std::towupper(status[1]));
    return second == L'O' || second == L'P' || second == L'W';
}

}  // namespace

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

bool MainViewMarks::OnPanelSelected(int) {
    const bool had = orderPanelMark_ != -1;
    orderPanelMark_ = -1;
    return had;
}

int AccountLabelState(bool accountKnown, bool isLocal,
                      const std::optional<std::wstring>& foreignState) {
    if (!accountKnown || isLocal || !foreignState) return 0;
    return *foreignState == L"P" ? 2 : 1;
}

std::optional<ColorRef> AccountLabelColour(int state) {
    switch (state) {
        case 1:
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
    if (messagingState >= 0) return messagingState == 1;
    return msSinceLogin < kMessagingGraceMs;
}

bool MessagingLights::Up(int messagingState, std::uint64_t nowMs, bool started) const {
    const std::uint64_t sinceLogin = nowMs > loginEndMs_ ? nowMs - loginEndMs_ : 0;
    return MessagingLightsUp(messagingState, sinceLogin, started) && HeldForMs(nowMs) == 0;
}

void OrderRecoveryWatch::OnUserRequest() {
    userWaiting_ = true;
    retryAtMs_.reset();
}

OrderRecoveryWatch::Tell OrderRecoveryWatch::OnOutcome(bool answered, std::uint64_t nowMs,
                                                       bool linkDown) {
    const bool user = userWaiting_;
    userWaiting_ = false;
    if (answered) {
        told_ = false;
        retried_ = false;
        retryAtMs_.reset();
        return user ? Tell::kRecovered : Tell::kNothing;
    }
    if (linkDown) {
        retryAtMs_.reset();
        return user ? Tell::kLinkDown : Tell::kNothing;
    }
    const bool tell = user || !told_;
    told_ = true;
    if (!retried_ && !user) {
        retried_ = true;
        retryAtMs_ = nowMs + kRetryDelayMs;
    }
    return tell ? Tell::kNotRecovered : Tell::kNothing;
}

bool OrderRecoveryWatch::RetryDue(std::uint64_t nowMs) {
    if (!retryAtMs_ || nowMs < *retryAtMs_) return false;
    retryAtMs_.reset();
    return true;
}

}  // namespace dorvane::vexa::frontend
