#pragma once
// The harness of the program's end-to-end suites: the program in-process over the real
// libraries (libVEXAApi.so), vexa-gatewaysim and a private mosquitto started as the demo starts
// them (scripts/vexa-peers.sh), and the stand-ins for the user at its dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {
class CListCtrlEx;
class CVEXAApp;
class QRCodeFrm;
}  // namespace dorvane::vexa::frontend

class QComboBox;

namespace vexa_test {

// Real time, with the monotonic clock moved on by the test.
struct JumpingClock final : ::vexa::platform::Clock {
    JumpingClock()
        : base(::vexa::platform::CurrentClock()), previous(::vexa::platform::SetClock(this)) {}
    ~JumpingClock() override { ::vexa::platform::SetClock(previous); }
    std::uint64_t SteadyMilliseconds() override {
        return base.SteadyMilliseconds() + jumpMs.load();
    }
    std::chrono::system_clock::time_point Now() override { return base.Now(); }
    ::vexa::platform::Clock& base;
    ::vexa::platform::Clock* previous;
    std::atomic<std::uint64_t> jumpMs{0};
};

// Every question is answered Yes; information is noted in `shown`, questions in `confirmed`.
struct YesPresenter final : dorvane::vexa::frontend::UserMessagePresenter {
    int messageBoxOk(const std::wstring&, const std::wstring& text) override {
        shown.push_back(text);
        return dorvane::vexa::frontend::kIdOk;
    }
    int messageBoxYesNo(const std::wstring&, const std::wstring& text) override {
        confirmed.push_back(text);
        return dorvane::vexa::frontend::kIdYes;
    }
    int confirmDialog(const std::wstring& text) override {
        confirmed.push_back(text);
        return dorvane::vexa::frontend::kIdYes;
    }
    int infoDialog(const std::wstring& text) override {
        shown.push_back(text);
        return dorvane::vexa::frontend::kIdYes;
    }
    // Everything told and asked so far, one line each, for a failure's message.
    std::string Said() const;
    std::vector<std::wstring> shown;
    std::vector<std::wstring> confirmed;
};

// Modal dialogs run the test's script instead of an event loop; without a script they are
// shown and answered at once with their default result.
struct ScriptedRunner final : dorvane::vexa::frontend::window_kit::DialogRunner {
    std::function<void(QDialog&)> script;
    dorvane::vexa::frontend::window_kit::DialogRunner* previous;
    ScriptedRunner() : previous(dorvane::vexa::frontend::window_kit::SetDialogRunner(this)) {}
    ~ScriptedRunner() override { dorvane::vexa::frontend::window_kit::SetDialogRunner(previous); }
    int runModal(QDialog& dialog) override;
};
using ShowOnlyRunner = ScriptedRunner;

// Plays the user at the login: presses "Login" once it is enabled, "I Agree" on the
// agreement and "OK" on the message. Given a security code, it also notes the second-factor
// window as it is shown and, once it was and the dialog asks for the code, types it and logs
// in again.
class LoginDriver {
public:
    explicit LoginDriver(std::wstring securityCode = {});
    std::set<std::wstring> seen;  // dialog titles met
    // The second-factor window as first seen: its picture, the picture as drawn, its code.
    QImage qrPicture;
    QImage qrDrawn;
    QString qrCode;

private:
    void Step();
    void NoteSecondFactor(dorvane::vexa::frontend::QRCodeFrm& window);
    std::wstring securityCode_;
    QTimer timer_;
    bool loginPressed_ = false;
    bool codeSent_ = false;
};

// The middle of a list cell, for a click.
QPoint CellCentre(dorvane::vexa::frontend::CListCtrlEx& list, int row, int col);
// The row whose column `col` reads `text`; -1 when none.
int RowOf(dorvane::vexa::frontend::CListCtrlEx& list, int col, const std::wstring& text);
// Makes `window` the active window, asking again while a window shown meanwhile (a fill's "Order
// Done" notice) takes the activation; false when it never became active within 10 s.
bool ActivateWindow(QWidget& window);
// Types `text` into an editable box as a user does: its window brought to the front, a click
// into its edit, all of it selected and typed over, then Enter when `enter` is set. False when
// the window never became active.
bool TypeIntoComboBox(QComboBox& combo, const QString& text, bool enter = true);
// A local limit order of A12345 placed through the program's agent, as the order panel sends
// it.
void PlaceLocalOrder(dorvane::vexa::frontend::CVEXAApp& app, const wchar_t* code,
                     std::uint32_t side, double price, std::uint32_t quantity);
// The simulator's record lines of the requests with that Tag, from the peers' folder `dir`.
std::vector<std::string> SimRequests(const std::filesystem::path& dir, int tag);
// Whether the simulator has recorded exactly `count` requests with that Tag, once it has at
// least that many or 20 s passed. It records a request after answering it, so a window may
// show the answer before the record is written.
bool SimRecorded(const std::filesystem::path& dir, int tag, std::size_t count);

// Pages have no meta-object of their own: found by their C++ type.
template <typename W>
W* Child(QWidget& root) {
    for (QWidget* w : root.findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<W*>(w)) return typed;
    return nullptr;
}
// The last visible top-level window of that type.
template <typename W>
W* TopLevel() {
    W* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* typed = dynamic_cast<W*>(w); typed && typed->isVisible()) found = typed;
    return found;
}

// A suite over the peers: started once in a folder of this process, where the program's
// settings and data also go; each test has the Yes presenter.
class PeersEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // The peers script with these arguments ("push <dir> price HSIZ6 10007"); its exit code.
    static int Run(const std::string& args);
    // Starts the peers with these lines added to the simulator's reply script.
    static void StartPeersWith(const std::string& extraReplies);
    // The demo user's start: no update, DEMO01 and its password.
    static dorvane::vexa::frontend::StartOptions Options();
    // Starts `app` with Options() and logs in through the dialogs.
    static void Start(dorvane::vexa::frontend::CVEXAApp& app);

    void SetUp() override;
    void TearDown() override;

    static inline std::filesystem::path dir_, bin_;
    YesPresenter presenter_;
    dorvane::vexa::frontend::UserMessagePresenter* previous_ = nullptr;
};

}  // namespace vexa_test
