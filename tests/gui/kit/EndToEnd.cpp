/*
 * Drives the application in this process against peers that a shell script starts. A suite first
 * starts the peers in a scratch directory and points the environment there; a test then installs
 * its own message presenter and starts the app while LoginDriver, polling on a timer, works the
 * login windows. Free helpers act on widgets, place orders and read from the simulator's output
 * file which requests arrived. Stopping the peers comes last, and the scratch files go unless the
 * suite failed.
 */
#include "EndToEnd.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "QtTestApp.h"
#include "gui/common/AgentExecutor.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginRules.h"
#include "gui/shell/login/LoginSideRules.h"
#include "gui/shell/login/QRCodeFrm.h"

namespace vexa_test {

namespace fe = dorvane::vexa::frontend;
namespace fs = std::filesystem;

// Does not block as exec() would: the script works the shown dialog directly and has to set its
// result before returning. With no script, a fresh dialog gives 0, Rejected.
int ScriptedRunner::runModal(QDialog& dialog) {
    dialog.show();
    QApplication::processEvents();
    if (script) script(dialog);
    return dialog.result();
}

LoginDriver::LoginDriver(std::wstring securityCode) : securityCode_(std::move(securityCode)) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start();
}

void LoginDriver::Step() {
    const auto asksForCode = [](const QWidget& login) {
        auto* label = login.findChild<QLabel*>(QString::number(fe::kCtlPasswordLabel));
        return label && label->text() == QStringLiteral("Security code");
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const std::wstring title = w->windowTitle().toStdWString();
        const auto click = [w](const QString& text) {
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text() == text && b->isEnabled() && b->isVisible()) {
                    b->click();
                    return true;
                }
            return false;
        };
        if (auto* qr = dynamic_cast<fe::QRCodeFrm*>(w)) {
            if (seen.insert(L"QRCode").second) NoteSecondFactor(*qr);
        } else if (title.rfind(L"Login", 0) == 0) {
            auto* login = w->findChild<QAbstractButton*>(QString::number(fe::kCtlLogin));
            if (!login || !login->isEnabled()) continue;
            if (!loginPressed_) {
                // Set before the click, because a tick that fires while click() is still running
                // would otherwise press again.
                loginPressed_ = true;
                seen.insert(L"Login");
                login->click();
            } else if (!securityCode_.empty() && !codeSent_ && seen.count(L"QRCode") &&
                       asksForCode(*w)) {
                // The code goes into the same field as the password, once, after the QR window was
                // seen and the label changed to ask for it.
                codeSent_ = true;
                seen.insert(L"Security code");
                w->findChild<QLineEdit*>(QString::number(fe::kCtlPassword))
                    ->setText(QString::fromStdWString(securityCode_));
                login->click();
            }
        } else if (click(QStringLiteral("I Agree"))) {
            seen.insert(L"Agreement");
        } else if (title == L"Message" && click(QStringLiteral("OK"))) {
            seen.insert(L"Message");
        }
    }
}

void LoginDriver::NoteSecondFactor(fe::QRCodeFrm& window) {
    qrPicture = window.Picture();
    if (auto* frame = window.findChild<QWidget*>(QString::number(fe::kCtlQrPicture)))
        qrDrawn = frame->grab().toImage();
    if (auto* code = window.findChild<QLabel*>(QString::number(fe::kCtlCodeText)))
        qrCode = code->text();
}

QPoint CellCentre(fe::CListCtrlEx& list, int row, int col) {
    const fe::Rect cell = list.GetCellRect(row, col);
    return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

bool ActivateWindow(QWidget& window) {
    return ProcessEventsUntil([&window] {
        // Activation can come some time after the request, so it is asked for again while the
        // window is not active.
        if (!window.isActiveWindow()) window.activateWindow();
        return window.isActiveWindow();
    });
}

bool TypeIntoComboBox(QComboBox& combo, const QString& text, bool enter) {
    if (!ActivateWindow(*combo.window())) return false;
    QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
    // Selects the present text so that the typed text replaces it. The combo box must be editable,
    // or lineEdit() is null.
    QTest::keyClick(combo.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(combo.lineEdit(), text);
    if (enter) QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    return true;
}

int RowOf(fe::CListCtrlEx& list, int col, const std::wstring& text) {
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, col) == text) return row;
    return -1;
}

std::string YesPresenter::Said() const {
    std::string said;
    // Pointers to the two lists let the loop body tell them apart. What was told comes before what
    // was asked, whatever order they happened in.
    for (const auto* texts : {&shown, &confirmed})
        for (const std::wstring& text : *texts)
            said += (texts == &shown ? "told: " : "asked: ") +
                    QString::fromStdWString(text).toStdString() + "\n";
    return said.empty() ? "nothing told or asked" : said;
}

// A failed ASSERT leaves just this function, so a caller that depends on the order has to check
// for a fatal failure itself.
void PlaceLocalOrder(fe::CVEXAApp& app, const wchar_t* code, std::uint32_t side, double price,
                     std::uint32_t quantity) {
    auto agent = app.executor().getAgent();
    qmx::ZqSharedPtrT<dorvane::vexa::api::IContract> contract;
    ASSERT_EQ(agent->getContract(code, std::addressof(contract)), 0);
    qmx::ZqSharedPtrT<dorvane::vexa::api::ISingleOrder> order;
    ASSERT_EQ(agent->createSingleOrder(contract, std::addressof(order)), 0);
    order->setAction(1);
    order->setAccount(L"A12345");
    order->setQuantity(quantity);
    order->setSide(side);
    order->setOrderType(2);
    order->setPrice(price);
    ASSERT_EQ(agent->placeOrder(order, 1), 0);
}

std::vector<std::string> SimRequests(const fs::path& dir, int tag) {
    std::ifstream in(dir / "sim.out");
    std::vector<std::string> lines;
    // The closing brace keeps tag 1 from matching tag 12, and requires the tag to be the last
    // field of its object.
    const std::string mark = "\"tag\":" + std::to_string(tag) + "}";
    for (std::string line; std::getline(in, line);)
        if (line.find(mark) != std::string::npos) lines.push_back(line);
    return lines;
}

bool SimRecorded(const fs::path& dir, int tag, std::size_t count) {
    ProcessEventsUntil([&] { return SimRequests(dir, tag).size() >= count; }, 20000);
    // The wait accepts count or more; the exact test then turns a surplus into false, as with
    // three requests where two were due.
    return SimRequests(dir, tag).size() == count;
}

void PeersEndToEnd::SetUpTestSuite() {
    bin_ = fs::canonical("/proc/self/exe").parent_path();
    const std::string suite = fs::canonical("/proc/self/exe").filename().string();
    // Suite name and process id keep test programs that run side by side out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("vexa-" + suite + "-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // dir_ is set by now, so teardown still runs the stop command after a failed start.
    ASSERT_EQ(Run("start " + bin_.string() + " " + dir_.string()), 0);
    setenv("VEXA_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "xdg-config").c_str(), 1);
}

void PeersEndToEnd::TearDownTestSuite() {
    if (dir_.empty()) return;
    Run("stop " + dir_.string());
    // A failed suite keeps what the peers wrote (the simulator's record and errors, the
    // broker's log) for whoever reads the failure.
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    if (suite != nullptr && suite->Failed()) {
        std::cerr << "the peers' files are kept in " << dir_.string() << "\n";
    } else {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    dir_.clear();
}

// The shell splits args at blanks, so paths passed in must have none. The result is the raw
// system() status, 0 for success; error output is still shown.
int PeersEndToEnd::Run(const std::string& args) {
    return std::system(("bash '" VEXA_PEERS_SCRIPT "' " + args + " >/dev/null").c_str());
}

void PeersEndToEnd::StartPeersWith(const std::string& extraReplies) {
    const fs::path file =
        fs::temp_directory_path() / ("vexa-e2e-replies-" + std::to_string(::getpid()));
    std::ofstream(file) << extraReplies;
    setenv("VEXA_PEERS_REPLIES", file.c_str(), 1);
    SetUpTestSuite();
    // A failed ASSERT in the setup returns to this point, so the variable and the file are removed
    // either way and do not reach a later start.
    unsetenv("VEXA_PEERS_REPLIES");
    fs::remove(file);
}

fe::StartOptions PeersEndToEnd::Options() {
    fe::StartOptions options = fe::PresetStartOptions();
    fe::ApplyStartArgument(options, L"-noupdate");
    fe::ApplyStartArgument(options, L"-setLoginID=DEMO01");
    fe::ApplyStartArgument(options, L"-setLoginCredential=demo-password");
    return options;
}

void PeersEndToEnd::Start(fe::CVEXAApp& app) {
    fe::StartOptions options = Options();
    // Has to exist before InitInstance, so that its timer can work the login windows while that
    // call is still running.
    LoginDriver driver;
    ASSERT_TRUE(app.InitInstance(options));
}

void PeersEndToEnd::SetUp() {
    TestApp();
    previous_ = fe::SetUserMessagePresenter(&presenter_);
}

void PeersEndToEnd::TearDown() {
    // Puts back the earlier presenter, so that messages after the test do not reach this test's
    // own.
    fe::SetUserMessagePresenter(previous_);
}

}  // namespace vexa_test
