// The pickers, the boxes, the server clock, the CSV save dialog and the idle prompt and lock on
// the offscreen platform, driven through their widgets; screenshots under build/<preset>/
// screenshots/info.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "ApiFakes.h"
#include "AskedBoxes.h"
#include "FakeAgent.h"
#include "InfoTestSupport.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "WindowOwners.h"
#include "gui/common/ListSorting.h"
#include "gui/common/QtMessagePump.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/services/dialogs/AccountSearchFrm.h"
#include "gui/services/dialogs/ContractSearchFrm.h"
#include "gui/services/dialogs/IdleWindows.h"
#include "gui/services/dialogs/LoginPassword.h"
#include "gui/services/dialogs/OutputWizardFrm.h"
#include "gui/services/dialogs/PickerDialogs.h"
#include "gui/services/dialogs/ServerTimeFrm.h"
#include "gui/services/dialogs/SystemBoxes.h"

namespace vexa_test {
namespace {

using namespace window_kit;

void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(Grab(widget).save(path)) << name;
}

template <typename W>
W* Control(QWidget& root, int id) {
    return root.findChild<W*>(QString::number(id));
}

// Runs each modal dialog by showing it and handing it to the test's script; the result is the
// dialog's own once the script ended it.
struct ScriptedRunner : DialogRunner {
    std::function<void(QDialog&)> script;
    DialogRunner* previous;
    ScriptedRunner() : previous(SetDialogRunner(this)) {}
    ~ScriptedRunner() override { SetDialogRunner(previous); }
    int runModal(QDialog& dialog) override {
        dialog.show();
        QApplication::processEvents();
        if (script) script(dialog);
        return dialog.result();
    }
};

struct InfoWindowsTest : ::testing::Test {
    // The application first: fixtures below hold widgets of their own.
    InfoWindowsTest() {
        TestApp();
        SetSortLocale("en_US");
    }
    void TearDown() override { SetSortLocale(""); }
    ScriptedRunner runner;
    RecordingPickerSource source;
    UIMetrics metrics;
};

QPoint CellCentre(CListCtrlEx& list, int row, int col) {
    const Rect cell = list.GetCellRect(row, col);
    return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

// --- Account picker ---------------------------------------------------------------------

TEST_F(InfoWindowsTest, AccountPickerSortsAndPicksByDoubleClick) {
    source.accounts = {Account(L"B2", L"F3", L"Chan Tai Man", L"AE2", L"S"),
                       Account(L"A1", L"F1", L"Wong Siu Ming", L"AE3", L"A"),
                       Account(L"C3", L"", L"Lee Ka Yan", L"AE1", L"X")};
    AccountSearchFrm picker(metrics, source);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("find account"));
    CListCtrlEx& list = picker.List();
    std::vector<std::wstring> afterSort;
    runner.script = [&](QDialog& dialog) {
        QHeaderView* header = list.GetHeader();
        const int x = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        for (int row = 0; row < list.GetItemCount(); ++row)
            afterSort.push_back(list.GetItemText(row, 0));
        SaveScreenshot(dialog, "account_picker.png");
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 3));
    };
    ASSERT_EQ(picker.DoModal(), kIdOk);
    EXPECT_EQ(afterSort, (std::vector<std::wstring>{L"A1", L"B2", L"C3"}));
    std::shared_ptr<const AccountView> chosen;
    ASSERT_EQ(picker.GetSelectedAccount(chosen), 0);
    EXPECT_EQ(chosen->getId(), L"B2");
    EXPECT_EQ(list.GetItemText(1, 2), L"---");
    EXPECT_EQ(list.GetItemText(1, 5), L"Suspended");
    EXPECT_EQ(list.GetItemText(2, 5), L"Unknown");
}

TEST_F(InfoWindowsTest, AccountPickerOkWithoutChoiceAndCancel) {
    source.accounts = {Account(L"A1", L"", L"", L"", L"A")};
    const struct {
        bool click;
        int button;
        int result;
    } cases[] = {
        {false, AccountSearchFrm::kOkButton, kIdCancel},
        {true, AccountSearchFrm::kOkButton, kIdOk},
        {true, AccountSearchFrm::kCancelButton, kIdCancel},
    };
    for (const auto& c : cases) {
        AccountSearchFrm picker(metrics, source);
        runner.script = [&](QDialog& dialog) {
            if (c.click)
                QTest::mouseClick(picker.List().viewport(), Qt::LeftButton, {},
                                  CellCentre(picker.List(), 0, 0));
            Control<QPushButton>(dialog, c.button)->click();
        };
        EXPECT_EQ(picker.DoModal(), c.result);
        std::shared_ptr<const AccountView> chosen;
        EXPECT_EQ(picker.GetSelectedAccount(chosen), c.result == kIdOk ? 0 : kResultNotFound);
    }
}

// The shared openers reach the pickers through the program's SearchDialogs.
TEST_F(InfoWindowsTest, OpenersRunThePickers) {
    TestClock clock;
    clock.SetLocal(2025, 4, 10);
    source.accounts = {Account(L"A1", L"", L"", L"", L"A")};
    source.localContracts = {Contract(L"HSIJ5")};
    PickerDialogs dialogs(metrics, source);
    runner.script = [](QDialog& dialog) {
        auto* list = dialog.findChild<CListCtrlEx*>();
        ASSERT_NE(list, nullptr);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCentre(*list, 0, 0));
    };
    std::shared_ptr<const AccountView> account;
    ASSERT_TRUE(dialogs.RunAccountSearch(account));
    EXPECT_EQ(account->getId(), L"A1");
    std::shared_ptr<const ContractView> contract;
    ASSERT_TRUE(dialogs.RunContractSearch(false, contract));
    EXPECT_EQ(contract->getCode(), L"HSIJ5");
    runner.script = [](QDialog& dialog) { dialog.close(); };
    contract.reset();
    EXPECT_FALSE(dialogs.RunContractSearch(true, contract));
    EXPECT_FALSE(contract);
}

// --- Contract picker --------------------------------------------------------------------

struct ContractPickerWindowTest : InfoWindowsTest {
    ContractPickerWindowTest() {
        clock.SetLocal(2025, 12, 3);
        source.localContracts = {Contract(L"HSIZ5"), Contract(L"HSIF6"), Contract(L"HSIH6")};
        source.markets = {L"CME", L"SGX"};
        source.futures[L"CME"] = {Contract(L"ESZ5"), Contract(L"NQZ5")};
        source.futures[L"SGX"] = {Contract(L"CNZ5")};
    }
    TestClock clock;
};

TEST_F(ContractPickerWindowTest, OpensFilteredAndPicksByDoubleClick) {
    ContractSearchFrm picker(source, true);
    EXPECT_EQ(source.calls.back(), L"local 2025 12 F [HSI] []");
    runner.script = [&](QDialog& dialog) {
        auto* product = Control<QComboBox>(dialog, ContractSearchLocalPage::kProductCombo);
        auto* month = Control<QComboBox>(dialog, ContractSearchLocalPage::kMonthCombo);
        EXPECT_EQ(month->currentText(), QStringLiteral("DEC"));
        EXPECT_EQ(Control<QComboBox>(dialog, ContractSearchLocalPage::kYearCombo)->itemText(1),
                  QStringLiteral("2026"));
        product->setCurrentIndex(6);  // "Stock"
        Control<QRadioButton>(dialog, ContractSearchLocalPage::kPutRadio)->setChecked(true);
        Control<QPushButton>(dialog, ContractSearchFrm::kFilterButton)->click();
        EXPECT_EQ(source.calls.back(), L"local 2025 12 P [] []");
        // Escape leaves the picker open, wherever the focus is.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(product, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        CListCtrlEx& list = picker.LocalPage().List();
        ASSERT_EQ(list.GetItemCount(), 3);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 0));
        SaveScreenshot(dialog, "contract_picker_local.png");
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 0));
    };
    ASSERT_EQ(picker.DoModal(), kIdOk);
    ASSERT_TRUE(picker.GetSelectedContract());
    EXPECT_EQ(picker.GetSelectedContract()->getCode(), L"HSIF6");
}

TEST_F(ContractPickerWindowTest, ForeignTabShowsMarketsAndKeepsRowsOfAFailingOne) {
    source.markets.push_back(L"BAD");  // its futures query fails
    ContractSearchFrm picker(source, true);
    runner.script = [&](QDialog& dialog) {
        picker.Tabs().setCurrentIndex(1);
        ASSERT_TRUE(picker.ForeignPage()->isVisible());
        EXPECT_FALSE(picker.LocalPage().isVisible());
        auto* markets = Control<QComboBox>(dialog, ContractSearchForeignPage::kMarketCombo);
        ASSERT_EQ(markets->count(), 3);
        CListCtrlEx& list = picker.ForeignPage()->List();
        EXPECT_EQ(list.GetItemText(0, 0), L"/ESZ5");
        // Filter does nothing on this tab.
        source.calls.clear();
        Control<QPushButton>(dialog, ContractSearchFrm::kFilterButton)->click();
        EXPECT_TRUE(source.calls.empty());
        // The user picks the failing market: the rows stay.
        markets->setCurrentIndex(2);
        Q_EMIT markets->activated(2);
        EXPECT_EQ(list.GetItemCount(), 2);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 0));
        EXPECT_EQ(Control<QLabel>(dialog, ContractSearchForeignPage::kNameText)->text(),
                  QStringLiteral("NQZ5"));
        SaveScreenshot(dialog, "contract_picker_foreign.png");
        Control<QPushButton>(dialog, ContractSearchFrm::kOkButton)->click();
    };
    ASSERT_EQ(picker.DoModal(), kIdOk);
    EXPECT_EQ(picker.GetSelectedContract()->getCode(), L"NQZ5");
}

// One row at a time, chosen by mouse or keys; the name line follows the chosen row and is
// emptied with the rows; OK pressed with the mouse takes the row the list shows.
TEST_F(ContractPickerWindowTest, OneSelectedRowTheNameLineFollowsItAndOkTakesIt) {
    ContractSearchFrm picker(source, true);
    runner.script = [&](QDialog& dialog) {
        CListCtrlEx& list = picker.LocalPage().List();
        auto* name = Control<QLabel>(dialog, ContractSearchLocalPage::kNameText);
        ASSERT_EQ(list.GetItemCount(), 3);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 0, 0));
        EXPECT_EQ(name->text(), QStringLiteral("HSIZ5"));
        // A second row clicked with Ctrl held replaces the first.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          CellCentre(list, 2, 0));
        EXPECT_FALSE(list.IsRowSelected(0));
        EXPECT_TRUE(list.IsRowSelected(2));
        EXPECT_EQ(name->text(), QStringLiteral("HSIH6"));

        // New rows: no name of an old row stays.
        QTest::mouseClick(Control<QPushButton>(dialog, ContractSearchFrm::kShowAllButton),
                          Qt::LeftButton);
        EXPECT_EQ(name->text(), QString());

        // A row chosen with the keys is the one OK takes.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 0, 0));
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_TRUE(list.IsRowSelected(1));
        EXPECT_EQ(name->text(), QStringLiteral("HSIF6"));
        QTest::mouseClick(Control<QPushButton>(dialog, ContractSearchFrm::kOkButton),
                          Qt::LeftButton);
    };
    ASSERT_EQ(picker.DoModal(), kIdOk);
    ASSERT_TRUE(picker.GetSelectedContract());
    EXPECT_EQ(picker.GetSelectedContract()->getCode(), L"HSIF6");
}

TEST_F(ContractPickerWindowTest, LocalOnlyPickerHasOneTab) {
    ContractSearchFrm picker(source, false);
    EXPECT_EQ(picker.Tabs().count(), 1);
    EXPECT_EQ(picker.ForeignPage(), nullptr);
    runner.script = [&](QDialog& dialog) {
        Control<QPushButton>(dialog, ContractSearchFrm::kOkButton)->click();  // no row
    };
    EXPECT_EQ(picker.DoModal(), kIdCancel);
    EXPECT_FALSE(picker.GetSelectedContract());
}

// --- Boxes ------------------------------------------------------------------------------

// Each box the program shows is owned by the window that asks it (its transient), not by none
// (the program's hidden leader window) nor by the active window when that is another one (a
// window manager that focuses by the pointer, twm, can leave the focus elsewhere while the user
// clicks), and stands above every window of the program: it is stay-on-top itself, also when
// the window that asks it is not and a stay-on-top window covers that window.
TEST_F(InfoWindowsTest, EachBoxIsOwnedByItsAskerAndStandsAboveEveryWindow) {
    PlainMessageBoxes plain;
    SystemBoxPresenter presenter(&plain);
    // The program's boxes in their own loops; the fixture's runner and presenter come back after.
    struct Restore {
        UserMessagePresenter* presenter;
        DialogRunner* runner;
        ~Restore() {
            SetUserMessagePresenter(presenter);
            SetDialogRunner(runner);
        }
    } restore{SetUserMessagePresenter(&presenter), SetDialogRunner(nullptr)};
    FollowUserInput(TestApp());  // as the program does
    source.accounts = {Account(L"A1", L"F1", L"Wong Siu Ming", L"AE3", L"A")};
    const auto button = [](int id) {
        return [id](QWidget& box) -> QAbstractButton* { return Control<QPushButton>(box, id); };
    };
    const struct {
        const char* box;
        std::function<void()> ask;
        std::function<QAbstractButton*(QWidget&)> answer;
    } cases[] = {
        {"confirmation", [] { ShowConfirmDialog(L"Are you sure?"); },
         button(SystemConfirmFrm::kYesButton)},
        {"information", [] { ShowInfoDialog(L"Saved"); }, button(SystemInfoFrm::kOkButton)},
        {"message", [] { ShowMessage(L"Order rejected"); },
         [](QWidget& box) -> QAbstractButton* {
             auto* message = qobject_cast<QMessageBox*>(&box);
             return message != nullptr ? message->button(QMessageBox::Ok) : nullptr;
         }},
        {"yes or no", [] { AskYesNo(L"Close?"); }, button(PlainMessageBoxes::kNoButton)},
        {"account picker",
         [this] {
             AccountSearchFrm picker(metrics, source);
             picker.DoModal();
         },
         button(AccountSearchFrm::kCancelButton)},
        {"contract picker",
         [this] {
             ContractSearchFrm picker(source, false);
             picker.DoModal();
         },
         button(ContractSearchFrm::kCancelButton)},
    };
    // A stay-on-top window over the asker, active, as the stop-limit amend window stands over
    // the quick-trade ladder.
    QDialog cover;
    SetTopmost(cover, true);
    cover.show();
    for (const bool askerOnTop : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.box) + (askerOnTop ? ", asked by a stay-on-top window"
                                                          : ", asked by a plain window"));
            QDialog asker;
            asker.setWindowTitle(QStringLiteral("asker"));
            SetTopmost(asker, askerOnTop);
            QPushButton ask(QStringLiteral("Ask"), &asker);
            QObject::connect(&ask, &QPushButton::clicked, c.ask);
            asker.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&asker));
            cover.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&cover));
            const AskedBox seen = PressAndAnswer(ask, c.answer);
            EXPECT_TRUE(seen.answered);
            ASSERT_NE(asker.windowHandle(), nullptr);
            EXPECT_EQ(seen.owner, asker.windowHandle());
            EXPECT_TRUE(seen.onTop);
        }
    }
}

// A box asked when the user pressed nothing, no window is active and none stays on top (a
// notice the program raises by itself) belongs to the window that came to the front last: not
// to the program's hidden leader window, which would open it in the middle of the screen.
TEST_F(InfoWindowsTest, ABoxAskedWithNothingPressedOrActiveIsTheFrontWindows) {
    FollowUserInput(TestApp());
    QWidget back(nullptr, kOwnWindowFlags), front(nullptr, kOwnWindowFlags);
    back.show();
    front.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&front));
    QWidget elsewhere;  // the press and the focus went to a window since closed
    elsewhere.show();
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    elsewhere.hide();
    QApplication::setActiveWindow(nullptr);
    QDialog box;
    EXPECT_EQ(AskingWindow(&box), &front);
    back.raise();
    back.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&back));
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(AskingWindow(&box), &back);
}

TEST_F(InfoWindowsTest, BoxesKeepTheirSizeForShortTextsAndWidenForLongOnes) {
    ScopedPresenter none;  // no nested message
    const std::wstring longText(120, L'W');
    const struct {
        bool confirm;
        std::wstring text;
    } cases[] = {{true, L"Delete?"}, {true, longText}, {false, L"Done."}, {false, longText}};
    for (const auto& c : cases) {
        std::unique_ptr<SystemBoxBase> box;
        if (c.confirm)
            box = std::make_unique<SystemConfirmFrm>();
        else
            box = std::make_unique<SystemInfoFrm>();
        box->SetText(c.text);
        const QSize templateSize = box->size();
        runner.script = [&](QDialog& dialog) {
            const int measured = QFontMetrics(box->TextLabel().font())
                                     .horizontalAdvance(QString::fromStdWString(c.text));
            const bool widened = measured + 10 > templateSize.width();
            EXPECT_EQ(widened, c.text == longText);
            EXPECT_EQ(dialog.width(), widened ? measured + 10 : templateSize.width());
            EXPECT_EQ(box->Panel().width(), dialog.width());
            const int centre = dialog.width() / 2;
            if (c.confirm) {
                auto& confirm = static_cast<SystemConfirmFrm&>(*box);
                if (widened) {
                    EXPECT_EQ(confirm.YesButton().geometry().right() + 1, centre - 30);
                    EXPECT_EQ(confirm.NoButton().x(), centre + 30);
                    EXPECT_EQ(confirm.YesButton().y(), 92);
                    SaveScreenshot(dialog, "confirm_box_widened.png");
                }
                EXPECT_EQ(confirm.YesButton().text(), QStringLiteral("Yes"));
                confirm.YesButton().click();
            } else {
                auto& info = static_cast<SystemInfoFrm&>(*box);
                if (widened) {
                    EXPECT_EQ(info.OkButton().x(), centre - info.OkButton().width() / 2);
                    EXPECT_EQ(info.OkButton().y(), 70);
                    SaveScreenshot(dialog, "info_box_widened.png");
                }
                info.OkButton().click();
            }
        };
        EXPECT_EQ(box->DoModal(), kIdYes);
    }
}

// The small boxes asked again after the lock say so in a line of their own, whole: the note
// fits the rectangle it is drawn in, within the box, above the question's text.
TEST_F(InfoWindowsTest, TheNoteOfABoxAskedAgainAfterTheLockShowsWhole) {
    PlainMessageBoxes plain;
    SystemBoxPresenter boxes(&plain);
    UserMessagePresenter* previous = SetUserMessagePresenter(&boxes);
    const std::function<bool()> asks[] = {
        [] { return ShowConfirmDialog(L"Are you sure?"); },
        [] { return ShowInfoDialog(L"Are you sure?"); },
        [] { return AskYesNo(L"Are you sure?"); },
    };
    for (const auto& ask : asks) {
        bool locked = false;
        QString note;
        QRect noteRect, textRect, boxRect;
        QSize needed;
        runner.script = [&](QDialog& box) {
            if (!locked) {  // open when the lock comes; the trader unlocks
                locked = true;
                HoldBoxesWhileAway();
                EXPECT_TRUE(HoldIfAsking(box));
                ReleaseHeldQuestions();
                return;
            }
            if (auto* label = box.findChild<QLabel*>(QStringLiteral("vexaAskedBeforeLock"))) {
                note = label->text();
                noteRect = label->geometry();
                const QRect inside = label->contentsRect();
                needed =
                    QFontMetrics(label->font())
                        .boundingRect(QRect(0, 0, inside.width(), 10000), Qt::TextWordWrap, note)
                        .size();
                noteRect.setSize(inside.size());
            }
            for (auto* text : box.findChildren<QLabel*>())
                if (text->objectName() != QStringLiteral("vexaAskedBeforeLock") &&
                    text->isVisible())
                    textRect = text->geometry();
            boxRect = box.rect();
            for (const int id : {SystemConfirmFrm::kYesButton, SystemInfoFrm::kOkButton,
                                 PlainMessageBoxes::kYesButton})
                if (auto* yes = Control<QPushButton>(box, id))
                    QTest::mouseClick(yes, Qt::LeftButton);
        };
        EXPECT_TRUE(ask());
        EXPECT_EQ(note, QStringLiteral("Asked before VEXA was locked."));
        EXPECT_LE(needed.width(), noteRect.width()) << note.toStdString();
        EXPECT_LE(needed.height(), noteRect.height()) << note.toStdString();
        EXPECT_TRUE(boxRect.contains(noteRect)) << note.toStdString();
        EXPECT_LE(noteRect.bottom(), textRect.top());
        EXPECT_EQ(HeldQuestionCount(), 0u);
    }
    runner.script = {};
    SetUserMessagePresenter(previous);
}

TEST_F(InfoWindowsTest, NoEscapeAndCloseBoxGiveCancel) {
    const std::function<void(QDialog&)> ends[] = {
        [](QDialog& d) { Control<QPushButton>(d, SystemConfirmFrm::kNoButton)->click(); },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QDialog& d) { d.close(); },
    };
    for (const auto& end : ends) {
        SystemConfirmFrm box;
        box.SetText(L"Sure?");
        runner.script = end;
        EXPECT_EQ(box.DoModal(), kIdCancel);
    }
    SystemBoxPresenter presenter;
    UserMessagePresenter* previous = SetUserMessagePresenter(&presenter);
    runner.script = [](QDialog& d) { Control<QPushButton>(d, SystemInfoFrm::kOkButton)->click(); };
    EXPECT_TRUE(ShowInfoDialog(L"Saved"));
    runner.script = [](QDialog& d) { d.close(); };
    EXPECT_FALSE(ShowConfirmDialog(L"Replace?"));
    SetUserMessagePresenter(previous);
}

// --- Server clock -----------------------------------------------------------------------

class ServerTimeAnswer final : public qmx::ZqSharedObjectImplT<fe::QueryServerTimeResult> {
public:
    std::int32_t cookie = kServerTimeTag;
    api::SYSTEMTIME time{};
    std::int32_t getCookie() const override { return cookie; }
    int getTime(api::SYSTEMTIME* out) const override {
        if (out == nullptr || time.wYear == 0) return static_cast<int>(0x83000006u);
        *out = time;
        return 0;
    }
};

// True when the window shows any dark pixel (the digits).
bool ShowsDigits(QWidget& window) {
    const QImage image = Grab(window);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 64) return true;
    return false;
}

TEST_F(InfoWindowsTest, ServerClockAsksTicksAndBlanksWhenClosed) {
    FakeBridge bridge;
    auto agent = MakeApi<FakeAgent>();
    ServerClockLauncher launcher(bridge,
                                 [agent] { return qmx::ZqSharedPtrT<api::IAgent>(agent.Get()); });
    launcher.OnServerTimeButton();
    ServerTimeFrm& window = *launcher.Window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Server-time"));
    EXPECT_EQ(agent->CountCalls(L"queryServerTime 396"), 1);
    EXPECT_TRUE(window.TimerRunning());
    EXPECT_FALSE(ShowsDigits(window));  // blank until the answer

    auto answer = MakeApi<ServerTimeAnswer>();
    answer->time.wYear = 2025;
    answer->time.wMonth = 5;
    answer->time.wDay = 6;
    answer->time.wHour = 23;
    answer->time.wMinute = 59;
    answer->time.wSecond = 59;
    bridge.windows().sendMessage(window.handle(), WM_VEXA_QUERY_RESULT, kQueryServerTime,
                                 reinterpret_cast<LParam>(answer.Get()));
    EXPECT_EQ(window.Rules().text(), L"23:59:59");
    EXPECT_TRUE(ShowsDigits(window));
    window.OnTimer();
    EXPECT_EQ(window.Rules().text(), L"00:00:00");
    SaveScreenshot(window, "server_clock.png");

    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.TimerRunning());
    launcher.OnServerTimeButton();  // the same window, blank until the next answer
    EXPECT_EQ(launcher.Window(), &window);
    EXPECT_EQ(agent->CountCalls(L"queryServerTime 396"), 2);
    EXPECT_TRUE(window.TimerRunning());
    EXPECT_FALSE(ShowsDigits(window));
}

// --- CSV save dialog --------------------------------------------------------------------

struct ListedChooser : SaveFileChooser {
    std::vector<std::wstring> answers;  // empty text: cancelled
    std::size_t asked = 0;
    bool chooseSaveFile(std::wstring& path) override {
        if (asked >= answers.size() || answers[asked].empty()) {
            ++asked;
            return false;
        }
        path = answers[asked++];
        return true;
    }
};

TEST_F(InfoWindowsTest, CsvDialogAsksBeforeReplacingAFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexa_info_csv_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::wstring existing = (folder / "orders.csv").wstring();
    const std::wstring fresh = (folder / "new.csv").wstring();
    std::ofstream(folder / "orders.csv") << "keep";

    const struct {
        std::vector<std::wstring> answers;
        int replaceAnswer;
        int result;
        std::wstring path;
        std::size_t questions;
    } cases[] = {
        {{fresh}, kIdYes, kIdOk, fresh, 0},
        {{existing}, kIdYes, kIdOk, existing, 1},
        {{existing, fresh}, kIdCancel, kIdOk, fresh, 1},  // "No": the file dialog comes back
        {{existing, L""}, kIdCancel, kIdCancel, L"", 1},
        {{L""}, kIdYes, kIdCancel, L"", 0},
    };
    for (const auto& c : cases) {
        ScopedPresenter boxes;
        boxes.presenter.answer = c.replaceAnswer;
        ListedChooser chooser;
        chooser.answers = c.answers;
        SaveFileChooser* previous = SetSaveFileChooser(&chooser);
        OutputWizardFrm wizard;
        runner.script = [](QDialog& d) {
            EXPECT_FALSE(Control<QRadioButton>(d, OutputWizardFrm::kPrintfRadio)->isEnabled());
            EXPECT_TRUE(Control<QRadioButton>(d, OutputWizardFrm::kSaveRadio)->isChecked());
            Control<QPushButton>(d, OutputWizardFrm::kSubmitButton)->click();
        };
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(wizard.GetFilePath(), c.path);
        EXPECT_EQ(boxes.presenter.shown.size(), c.questions);
        SetSaveFileChooser(previous);
    }
    std::ifstream in(folder / "orders.csv");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");  // asking never touches the file
    std::filesystem::remove_all(folder);
}

// --- Idle prompt and lock ---------------------------------------------------------------

// The controller's part over Qt: the hider shows and hides the real windows, the password is
// the login's salted hash.
struct QtIdleHost : RecordingIdleHost {
    ProgramWindowHider hider;
    LoginPasswordKeeper keeper;
    void showProgramWindows(bool show) override {
        RecordingIdleHost::showProgramWindows(show);
        show ? hider.showHidden() : hider.hideAll();
    }
    bool verifyLoginPassword(std::wstring_view typed) override { return keeper.matches(typed); }
};

// The main view: hands the two reports to the supervision.
struct MainViewStub : EventWindow {
    IdleSupervisor* supervisor = nullptr;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override {
        return supervisor && supervisor->HandleMainViewMessage(message, wParam, lParam) ? 1 : 0;
    }
};

struct IdleWindowsTest : InfoWindowsTest {
    IdleWindowsTest() {
        host.keeper.set(L"Secret1");
        host.supervisor = &supervisor;
        mainView.supervisor = &supervisor;
        factory.setMainView(registration.handle());
        for (auto* w : {&frame, &notice}) {
            w->resize(200, 100);
            w->show();
        }
        other.resize(100, 50);  // never shown: stays hidden after the resume
    }
    ~IdleWindowsTest() override { QApplication::processEvents(); }

    UserActivePromptFrm* Prompt() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<UserActivePromptFrm*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
    UserActionBlockFrm* Lock() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = dynamic_cast<UserActionBlockFrm*>(w); l && l->isVisible()) return l;
        return nullptr;
    }
    void OpenPrompt() {
        clock.AdvanceSeconds(60);
        supervisor.validateUserActiveTime();
    }

    TestClock clock;
    MessageRouter router;
    MainViewStub mainView;
    WindowRegistration registration{router, mainView};
    QtIdleHost host;
    QtIdleWindowFactory factory{router};
    IdleSupervisor supervisor{host, factory};
    QWidget frame, notice, other;
    ScopedPresenter boxes;
};

TEST_F(IdleWindowsTest, PromptCountsDownThenLocksAndHidesTheProgram) {
    OpenPrompt();
    UserActivePromptFrm* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    QLabel& countdown = prompt->CountdownLabel();
    EXPECT_EQ(countdown.text(), QStringLiteral("60"));
    prompt->OnTimer();
    EXPECT_EQ(countdown.text(), QStringLiteral("59"));
    SaveScreenshot(*prompt, "idle_prompt.png");
    QTest::keyClick(prompt, Qt::Key_Escape);
    EXPECT_TRUE(prompt->isVisible());
    for (int tick = 2; tick <= 60; ++tick) prompt->OnTimer();
    EXPECT_EQ(countdown.text(), QStringLiteral("0"));
    EXPECT_TRUE(frame.isVisible());
    prompt->OnTimer();  // the 61st tick

    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(notice.isVisible());
    UserActionBlockFrm* lock = Lock();
    ASSERT_NE(lock, nullptr);
    SaveScreenshot(*lock, "idle_lock.png");
    QApplication::processEvents();  // the prompt is deleted later, after its handler
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Prompt(), nullptr);

    // A wrong password and one of another case keep the lock; Enter submits.
    const std::pair<const char*, bool> attempts[] = {
        {"wrong", false}, {"secret1", false}, {"Secret1", true}};
    for (const auto& [typed, opens] : attempts) {
        boxes.presenter.shown.clear();
        lock->PasswordEdit().setText(QString::fromLatin1(typed));
        QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
        EXPECT_EQ(lock->isVisible(), !opens) << typed;
        EXPECT_EQ(lock->PasswordEdit().text(), QString()) << typed;  // refused: the field empty
        EXPECT_EQ(boxes.presenter.shown,
                  opens ? std::vector<std::wstring>{}
                        : std::vector<std::wstring>{L"Password error, please retype"});
    }
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(supervisor.idleCheckEnabled());
    EXPECT_EQ(host.closes, 0);
    EXPECT_TRUE(host.logged(L"Main|UserActionBlockFrm::OnClickedButtonUserActionSubmit|False"));
    EXPECT_TRUE(host.logged(L"Main|UserActionBlockFrm::OnClose|True"));
}

// The prompt and the lock stand above every window of the program, stay-on-top ones included:
// each is stay-on-top itself and a transient of the whole program, which window managers keep
// above every window of the program in its layer, whichever the user clicked last.
TEST_F(IdleWindowsTest, PromptAndLockStandAboveEveryWindowStayOnTopOnesIncluded) {
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.resize(200, 100);
    onTop.show();
    OpenPrompt();
    UserActivePromptFrm* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(TransientForTheProgram(*prompt));
    prompt->close();  // the close box: the lock
    UserActionBlockFrm* lock = Lock();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(TransientForTheProgram(*lock));
    lock->PasswordEdit().setText(QStringLiteral("Secret1"));
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
    EXPECT_FALSE(lock->isVisible());
}

// Behind the lock every window of the program is hidden; after the unlock each comes back where
// it was, at its size, to the pixel, and they stack as they stood: a dialog the user dragged is
// not centred anew, a window the user resized keeps its size, and the windows are shown again
// from the one longest behind to the one in front, each taking the front as the window manager
// maps it.
TEST_F(IdleWindowsTest, WindowsComeBackFromTheLockWhereTheyWereAtTheirSizeAndInTheirOrder) {
    FollowUserInput(TestApp());
    QDialog dragged(nullptr, kOwnWindowFlags);
    dragged.resize(240, 160);
    QWidget resized(nullptr, kOwnWindowFlags), onTop(nullptr, kOwnWindowFlags);
    SetTopmost(onTop, true);
    std::vector<QWidget*> windows{&frame, &notice, &dragged, &resized, &onTop};
    for (QWidget* w : windows) w->show();
    for (QWidget* w : windows) ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Where the user dragged them and how he sized them: the window manager's doing, not the
    // program's.
    dragged.windowHandle()->setFramePosition(dragged.pos() + QPoint(130, 70));
    dragged.setAttribute(Qt::WA_Moved, false);
    resized.windowHandle()->setGeometry(QRect(QPoint(600, 40), QSize(333, 222)));
    resized.setAttribute(Qt::WA_Moved, false);
    resized.setAttribute(Qt::WA_Resized, false);
    // Brought to the front in this order: the dialog, the main frame, the resized one, the notice.
    const std::vector<QWidget*> front{&onTop, &dragged, &frame, &resized, &notice};
    for (QWidget* w : front) {
        w->raise();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    QApplication::processEvents();
    std::map<QWidget*, QRect> before;
    for (QWidget* w : windows) before[w] = w->geometry();
    struct ShowOrder : QObject {
        std::vector<QObject*> shown;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show) shown.push_back(watched);
            return false;
        }
    } order;
    for (QWidget* w : windows) w->installEventFilter(&order);

    OpenPrompt();
    ASSERT_NE(Prompt(), nullptr);
    Prompt()->close();  // the close box: the lock
    UserActionBlockFrm* lock = Lock();
    ASSERT_NE(lock, nullptr);
    for (QWidget* w : windows) EXPECT_FALSE(w->isVisible());
    lock->PasswordEdit().setText(QStringLiteral("Secret1"));
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
    QApplication::processEvents();

    for (QWidget* w : windows) {
        EXPECT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
        EXPECT_EQ(w->geometry(), before[w]) << typeid(*w).name();
    }
    EXPECT_EQ(order.shown, std::vector<QObject*>(front.begin(), front.end()));
}

// Places never move by being hidden and shown. Twenty locks, and after each hide the window
// manager takes the frame away and moves the bare window to where its frame stood (up and to the
// left by the frame: 1 and 20 pixels), late, after the program has named the window's place:
// every window comes back to the pixel where it was, at its size, and a save reads the same place
// each time. Among them a stay-on-top window, a dialog dragged and a window resized, as the user
// leaves them through the window manager. Run on a display under a window manager
// (QT_QPA_PLATFORM=xcb; the Xvfb runs under openbox and xfwm4) the manager does all this itself:
// under openbox a dialog came back 1 pixel left and 20 up from the first lock on until the place
// was named again, and on a loaded machine Qt kept the frame margins it measured before openbox
// framed a window shown again, so a save read the bare window's size or place as the frame's.
TEST_F(IdleWindowsTest, TwentyLocksLeaveEveryWindowWhereItWas) {
    QDialog dialog(nullptr, kOwnWindowFlags);
    dialog.resize(240, 160);
    QWidget onTop(nullptr, kOwnWindowFlags), resized(nullptr, kOwnWindowFlags);
    onTop.resize(180, 90);
    resized.resize(150, 100);
    SetTopmost(onTop, true);
    const std::vector<std::pair<QWidget*, QPoint>> windows{{&frame, {120, 110}},
                                                           {&notice, {450, 160}},
                                                           {&dialog, {300, 300}},
                                                           {&onTop, {700, 120}},
                                                           {&resized, {80, 500}}};
    for (const auto& [w, at] : windows) {
        w->move(at);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Where the user dragged the dialog and the stay-on-top window and how he sized the other:
    // the window manager's doing, not the program's.
    const QRect draggedTo = dialog.geometry().translated(130, 70);
    const QRect onTopTo = onTop.geometry().translated(-60, 210);
    const QRect resizedTo(QPoint(610, 520), QSize(333, 222));
    dialog.windowHandle()->setFramePosition(dialog.frameGeometry().topLeft() + QPoint(130, 70));
    onTop.windowHandle()->setFramePosition(onTop.frameGeometry().topLeft() + QPoint(-60, 210));
    resized.windowHandle()->setGeometry(resizedTo);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return dialog.geometry() == draggedTo && onTop.geometry() == onTopTo &&
               resized.geometry() == resizedTo;
    })) << "dialog "
        << dialog.geometry().x() << "," << dialog.geometry().y() << " on top "
        << onTop.geometry().x() << "," << onTop.geometry().y();
    for (QWidget* w : {static_cast<QWidget*>(&dialog), &onTop, &resized}) {
        w->setAttribute(Qt::WA_Moved, false);
        w->setAttribute(Qt::WA_Resized, false);
    }
    QApplication::processEvents();
    std::map<QWidget*, QRect> placed, saved;
    for (const auto& [w, at] : windows) {
        placed[w] = w->geometry();
        saved[w] = SavedFrameRect(*w);
    }
    // The window manager's unframing of a window hidden, once the hide's handler has returned.
    struct Unframing : QObject {
        std::size_t moved = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
            auto* w = static_cast<QWidget*>(watched);
            if (!w->isWindow()) return false;
            QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(w)] {
                if (!w || w->isVisible() || w->windowHandle() == nullptr) return;
                w->windowHandle()->setPosition(w->geometry().topLeft() - QPoint(1, 20));
                ++moved;
            });
            return false;
        }
    } unframing;
    // On a display with a window manager (QT_QPA_PLATFORM=xcb under one) it does this itself.
    const bool simulated = QGuiApplication::platformName() == QStringLiteral("offscreen");
    if (simulated)
        for (const auto& [w, at] : windows) w->installEventFilter(&unframing);
    const auto inPlace = [&] {
        for (const auto& [w, at] : windows)
            if (!w->isVisible() || w->geometry() != placed[w] || SavedFrameRect(*w) != saved[w])
                return false;
        return true;
    };

    for (int cycle = 1; cycle <= 20; ++cycle) {
        OpenPrompt();
        ASSERT_NE(Prompt(), nullptr);
        Prompt()->close();  // the lock
        UserActionBlockFrm* lock = Lock();
        ASSERT_NE(lock, nullptr);
        const std::size_t moved = unframing.moved;
        if (simulated)
            ASSERT_TRUE(ProcessEventsUntil([&] {
                return unframing.moved >= moved + windows.size();
            })) << cycle;
        else
            QTest::qWait(100);  // the window manager unframes the windows
        QTest::keyClicks(&lock->PasswordEdit(), "Secret1");
        QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
        // Framed again by the window manager, which a loaded machine can keep waiting for
        // seconds: a place that is wrong stays wrong, so the wait ends only on a right one.
        if (!simulated) ProcessEventsUntil(inPlace, 15000);
        QApplication::processEvents();
        for (const auto& [w, at] : windows) {
            ASSERT_TRUE(w->isVisible()) << cycle;
            EXPECT_EQ(w->geometry(), placed[w]) << "cycle " << cycle << " " << typeid(*w).name();
            EXPECT_EQ(SavedFrameRect(*w), saved[w]) << "cycle " << cycle;
        }
        if (HasFailure()) break;
    }
    EXPECT_TRUE(onTop.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The screen after the last unlock, frames and all, where a run under a window manager asks.
    if (const QByteArray shot = qgetenv("VEXA_SCREEN_SHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot)));
    }
    for (const auto& [w, at] : windows) w->removeEventFilter(&unframing);
}

// A question open when the lock comes (an order's confirmation, "Are you sure?") is hidden with
// the other windows but not answered: Qt ends a hidden dialog's run as rejected, and the caller
// would take that for the trader's "No". After the unlock it asks again, where it was, and its
// caller gets the trader's own answer.
TEST_F(IdleWindowsTest, AQuestionOpenWhenTheLockComesAsksAgainUnansweredAfterTheUnlock) {
    DialogRunner* scripted = SetDialogRunner(nullptr);  // the dialog's own event loop
    QDialog question;
    question.setWindowTitle(QStringLiteral("Are you sure?"));
    question.resize(220, 90);
    bool hiddenBehindTheLock = false, askedAgain = false;
    QPoint placeBefore, placeAfter;
    // Inside the question's own loop: the idle time runs out and the prompt goes unanswered.
    QTimer::singleShot(0, &question, [&] {
        placeBefore = question.pos();
        OpenPrompt();
        Prompt()->close();
        // Behind the lock, until the password.
        QTimer::singleShot(0, &question, [&] {
            UserActionBlockFrm* lock = Lock();
            hiddenBehindTheLock = lock != nullptr && !question.isVisible() && !frame.isVisible();
            if (lock == nullptr) return;
            lock->PasswordEdit().setText(QStringLiteral("Secret1"));
            QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
            // The question's own loop again: still asking; the trader answers it.
            QTimer::singleShot(0, &question, [&] {
                askedAgain = question.isVisible() && frame.isVisible();
                placeAfter = question.pos();
                question.accept();
            });
        });
    });
    const int answer = RunModal(question);
    SetDialogRunner(scripted);
    EXPECT_TRUE(hiddenBehindTheLock);
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(placeAfter, placeBefore);
    EXPECT_EQ(answer, QDialog::Accepted);
    EXPECT_EQ(HeldQuestionCount(), 0u);
    EXPECT_FALSE(question.isVisible());
}

// Nothing stands over the idle prompt or lock, and nothing is answered past them: a box the
// program opens while the trader is away waits unseen, whether a window asks it at once or it
// tells of an event (queued), and whether it came before the prompt (then hidden by the lock),
// under the prompt or behind the lock; so does a window that asks nothing, a fill's notice or
// one the program opens by itself. The lock's password field takes the keys meanwhile. After the
// unlock they come one at a time in the order they came, the boxes open before the lock saying
// so, each window once its turn comes.
TEST_F(IdleWindowsTest, NoBoxStandsOverTheLockAndEachComesBackAfterTheUnlockInItsOrder) {
    enum class From { kWindow, kEvent, kNotice, kOpened };
    enum class When { kBeforePrompt, kUnderPrompt, kBehindLock };
    struct Row {
        From from;
        When when;
        const wchar_t* text;
        bool seenBeforeTheLock;
        bool saysAskedBefore;
    };
    const Row rows[] = {
        {From::kWindow, When::kBeforePrompt, L"asked before the prompt", true, true},
        {From::kEvent, When::kBeforePrompt, L"told before the prompt", true, true},
        {From::kNotice, When::kUnderPrompt, L"filled under the prompt", false, false},
        {From::kWindow, When::kUnderPrompt, L"asked under the prompt", false, false},
        {From::kOpened, When::kUnderPrompt, L"opened under the prompt", false, false},
        {From::kEvent, When::kUnderPrompt, L"told under the prompt", false, false},
        {From::kEvent, When::kBehindLock, L"told behind the lock", false, false},
        {From::kOpened, When::kBehindLock, L"opened behind the lock", false, false},
        {From::kWindow, When::kBehindLock, L"asked behind the lock", false, false},
        {From::kNotice, When::kBehindLock, L"filled behind the lock", false, false},
    };
    const auto isBox = [](const Row& row) {
        return row.from == From::kWindow || row.from == From::kEvent;
    };
    FollowUserInput(TestApp());                         // the boxes stack as they came
    DialogRunner* scripted = SetDialogRunner(nullptr);  // the boxes' own event loops
    PlainMessageBoxes plain;
    SystemBoxPresenter real(&plain);
    UserMessagePresenter* previous = SetUserMessagePresenter(&real);
    QtMessagePump pump(router);
    SetBoxRouter(&router);

    // The windows that ask nothing, each named by its title.
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const Row& row : rows) {
        if (isBox(row)) continue;
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QString::fromStdWString(row.text));
        window->resize(120, 60);
        windows.push_back(std::move(window));
    }
    const auto windowOf = [&windows](const std::wstring& text) {
        for (const auto& w : windows)
            if (w->windowTitle().toStdWString() == text) return w.get();
        return static_cast<QWidget*>(nullptr);
    };
    const auto boxesOnScreen = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible();
        return n;
    };

    struct Shown {
        std::string text;
        QString note;
        bool away;
        int boxesOnScreen;
    };
    // Every window as it reaches the screen (its native window is shown).
    struct ShowLog : QObject {
        std::function<bool()> away;
        std::function<int()> boxes;
        std::vector<QWidget*> watched;
        std::vector<Shown> shown;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() != QEvent::Show || object->isWidgetType()) return false;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->windowHandle() != object) continue;
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    shown.push_back(
                        {box->text().toStdString(), box->informativeText(), away(), boxes()});
                else if (std::find(watched.begin(), watched.end(), w) != watched.end())
                    shown.push_back({w->windowTitle().toStdString(), {}, away(), boxes()});
            }
            return false;
        }
    } log;
    log.away = [this] { return Prompt() != nullptr || Lock() != nullptr; };
    log.boxes = boxesOnScreen;
    for (const auto& w : windows) log.watched.push_back(w.get());
    TestApp().installEventFilter(&log);

    // Each row comes once the one before it has taken its place.
    const auto open = [&](const Row& row) {
        const std::wstring text = row.text;
        switch (row.from) {
            case From::kEvent:
                ShowMessageLater(text);
                break;
            case From::kWindow:  // a window asks at once, from its own handler
                QTimer::singleShot(0, &frame, [text] { ShowMessage(text); });
                break;
            case From::kNotice: {
                QWidget* filled = windowOf(text);
                ShowInTurn(filled, [filled] { filled->show(); });
                break;
            }
            case From::kOpened:
                windowOf(text)->show();
                break;
        }
    };
    std::size_t next = 0;        // the next row to come
    std::size_t heldBefore = 0;  // boxes held when it came
    bool waiting = false;        // for it to take its place in the queue
    QElapsedTimer waited;
    std::vector<std::string> notHeld;  // came, and took no place in the queue
    // One row of the stage per tick, once the one before it has taken its place; true when the
    // stage's rows have all come.
    const auto comeIn = [&](When when) {
        if (waiting) {
            if (HeldQuestionCount() <= heldBefore) {
                if (waited.elapsed() < 3000) return false;
                notHeld.push_back(QString::fromStdWString(rows[next].text).toStdString());
            }
            waiting = false;
            ++next;
        }
        if (next == std::size(rows) || rows[next].when != when) return true;
        heldBefore = HeldQuestionCount();
        open(rows[next]);
        waiting = true;
        waited.start();
        return false;
    };
    int step = 0;
    QString typed;
    bool lockTookTheModal = false;
    std::vector<std::string> answered;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, &frame, [&] {
        switch (step) {
            case 0:
                while (next < std::size(rows) && rows[next].when == When::kBeforePrompt)
                    open(rows[next++]);
                ++step;
                break;
            case 1:
                if (boxesOnScreen() < 2) break;
                OpenPrompt();
                ++step;
                break;
            case 2:
                if (comeIn(When::kUnderPrompt)) ++step;
                break;
            case 3:
                Prompt()->close();  // unanswered: the lock
                ++step;
                break;
            case 4:
                if (comeIn(When::kBehindLock)) ++step;
                break;
            case 5: {
                UserActionBlockFrm* lock = Lock();
                if (lock == nullptr) break;
                ++step;
                lockTookTheModal = QApplication::activeModalWidget() == lock;
                QTest::keyClicks(&lock->PasswordEdit(), "Secret1");
                typed = lock->PasswordEdit().text();
                QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
                break;
            }
            default: {
                // The trader reads each box and presses its OK.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr || !box->isVisible()) break;
                answered.push_back(box->text().toStdString());
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        }
    });
    driver.start();
    const std::size_t boxRows = static_cast<std::size_t>(std::count_if(
        std::begin(rows), std::end(rows), [&isBox](const Row& row) { return isBox(row); }));
    QTRY_VERIFY_WITH_TIMEOUT(
        answered.size() == boxRows && HeldQuestionCount() == 0 && log.shown.size() >= 12, 10000);
    driver.stop();
    TestApp().removeEventFilter(&log);
    SetBoxRouter(nullptr);
    SetUserMessagePresenter(previous);
    SetDialogRunner(scripted);

    EXPECT_EQ(next, std::size(rows));
    EXPECT_TRUE(notHeld.empty()) << notHeld.front();
    EXPECT_TRUE(lockTookTheModal);
    EXPECT_EQ(typed, QStringLiteral("Secret1"));
    EXPECT_FALSE(supervisor.hasLock());
    std::vector<std::string> seenBefore, inOrder, boxesInOrder, shownTexts;
    for (const Row& row : rows) {
        const std::string text = QString::fromStdWString(row.text).toStdString();
        inOrder.push_back(text);
        if (isBox(row)) boxesInOrder.push_back(text);
        if (row.seenBeforeTheLock) seenBefore.push_back(text);
        const auto again = std::find_if(log.shown.rbegin(), log.shown.rend(),
                                        [&text](const Shown& s) { return s.text == text; });
        ASSERT_NE(again, log.shown.rend()) << text;
        EXPECT_EQ(again->note,
                  row.saysAskedBefore ? QStringLiteral("Asked before VEXA was locked.") : QString())
            << text;
        // After the unlock, one box at a time: a window comes once the box before it is answered.
        EXPECT_EQ(again->boxesOnScreen, isBox(row) ? 1 : 0) << text;
    }
    for (const Shown& shown : log.shown) {
        shownTexts.push_back(shown.text);
        EXPECT_FALSE(shown.away) << "over the prompt or lock: " << shown.text;
    }
    std::vector<std::string> expected = seenBefore;
    expected.insert(expected.end(), inOrder.begin(), inOrder.end());
    EXPECT_EQ(shownTexts, expected);
    EXPECT_EQ(answered, boxesInOrder);
}

// The boxes the program shows, as the trader sees them: real message boxes run by their own event
// loops, the windows' questions and the events' boxes through the program's router.
struct RealBoxes {
    explicit RealBoxes(MessageRouter& router)
        : scripted(SetDialogRunner(nullptr)),
          previous(SetUserMessagePresenter(&real)),
          pump(router) {
        SetBoxRouter(&router);
    }
    ~RealBoxes() {
        SetBoxRouter(nullptr);
        SetUserMessagePresenter(previous);
        SetDialogRunner(scripted);
    }
    // The box the trader faces now: a message box, or the program's confirmation or information
    // dialog.
    static QDialog* Front() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return box != nullptr && box->isVisible() && !dynamic_cast<UserActionBlockFrm*>(box)
                   ? box
                   : nullptr;
    }
    static std::string Text(const QDialog& box) {
        if (const auto* message = qobject_cast<const QMessageBox*>(&box))
            return message->text().toStdString();
        for (const int id : {SystemConfirmFrm::kText, SystemInfoFrm::kText})
            if (const auto* label = box.findChild<QLabel*>(QString::number(id)))
                return label->text().toStdString();
        for (const auto* label : box.findChildren<QLabel*>())  // the plain question box
            if (label->objectName() != QStringLiteral("vexaAskedBeforeLock"))
                return label->text().toStdString();
        return {};
    }
    // The note a box asked again after the lock carries.
    static QString Note(const QDialog& box) {
        if (const auto* message = qobject_cast<const QMessageBox*>(&box))
            return message->informativeText();
        const auto* note = box.findChild<QLabel*>(QStringLiteral("vexaAskedBeforeLock"));
        return note != nullptr ? note->text() : QString();
    }
    // The trader presses "Yes" or "OK" (`yes`), or "No".
    static void Press(QDialog& box, bool yes) {
        QAbstractButton* button = nullptr;
        if (auto* message = qobject_cast<QMessageBox*>(&box)) {
            button = message->button(yes ? QMessageBox::Yes : QMessageBox::No);
            if (button == nullptr) button = message->button(QMessageBox::Ok);
        } else {
            for (const int id : {yes ? SystemConfirmFrm::kYesButton : SystemConfirmFrm::kNoButton,
                                 yes ? PlainMessageBoxes::kYesButton : PlainMessageBoxes::kNoButton,
                                 SystemInfoFrm::kOkButton})
                if (!button) button = box.findChild<QPushButton*>(QString::number(id));
        }
        ASSERT_NE(button, nullptr) << Text(box);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static std::vector<std::string> Visible() {
        std::vector<std::string> texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(w);
                box != nullptr && box->isVisible() && !dynamic_cast<UserActionBlockFrm*>(box))
                texts.push_back(Text(*box));
        return texts;
    }
    DialogRunner* scripted;
    PlainMessageBoxes plain;
    SystemBoxPresenter real{&plain};
    UserMessagePresenter* previous;
    QtMessagePump pump;
};

// While the lock's own box is open (a wrong password), nothing else comes over the lock either:
// a box a window asks meanwhile and a window the program opens wait for the unlock like any
// other, and come after it. The masked text is gone from the field once the password is refused.
TEST_F(IdleWindowsTest, WhileTheLocksOwnBoxIsOpenEverythingElseIsHeldToo) {
    FollowUserInput(TestApp());
    RealBoxes realBoxes(router);
    QWidget opened;
    opened.setWindowTitle(QStringLiteral("opened by the program"));
    opened.resize(120, 60);
    OpenPrompt();
    Prompt()->close();
    UserActionBlockFrm* lock = Lock();
    ASSERT_NE(lock, nullptr);

    int step = 0;
    std::vector<std::string> overTheLock, answered;
    bool openedOverTheLock = false;
    QString fieldAfterRefusal = QStringLiteral("not read");
    QElapsedTimer waited;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, &frame, [&] {
        QDialog* front = RealBoxes::Front();
        switch (step) {
            case 0:  // a wrong password: the lock's own box
                ++step;
                QTimer::singleShot(0, lock, [lock] {
                    QTest::keyClicks(&lock->PasswordEdit(), "wrong");
                    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
                });
                break;
            case 1:  // it is open: a window asks, and the program opens a window
                if (front == nullptr) break;
                ++step;
                QTimer::singleShot(0, &frame, [] { ShowMessage(L"asked meanwhile"); });
                opened.show();
                waited.start();
                break;
            case 2:  // each either waits or reaches the screen
                if (HeldQuestionCount() < 2 && waited.elapsed() < 2000) break;
                for (const std::string& text : RealBoxes::Visible())
                    if (text != "Password error, please retype") overTheLock.push_back(text);
                openedOverTheLock = opened.isVisible();
                ++step;
                RealBoxes::Press(*front, true);
                break;
            case 3:  // the lock again (any box over it answered): the right password
                if (front != nullptr) {
                    RealBoxes::Press(*front, true);
                    break;
                }
                if (Lock() == nullptr) break;
                fieldAfterRefusal = lock->PasswordEdit().text();
                ++step;
                QTimer::singleShot(0, lock, [lock] {
                    QTest::keyClicks(&lock->PasswordEdit(), "Secret1");
                    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
                });
                break;
            default:  // the trader answers what comes after the unlock
                if (front == nullptr) break;
                answered.push_back(RealBoxes::Text(*front));
                RealBoxes::Press(*front, true);
        }
    });
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(!answered.empty() && opened.isVisible() && HeldQuestionCount() == 0,
                             10000);
    driver.stop();
    EXPECT_TRUE(overTheLock.empty()) << overTheLock.front();
    EXPECT_FALSE(openedOverTheLock);
    EXPECT_EQ(answered, std::vector<std::string>{"asked meanwhile"});
    EXPECT_EQ(fieldAfterRefusal, QString());
    EXPECT_FALSE(supervisor.hasLock());
}

// A question stands above every window of the program: a window the program opens by itself while
// one is open (a fill's notice, a window an event opens) never reaches the screen over it; each
// opens once the question is answered, in the order they came, and a box asked after them comes
// after them. A question asked while those windows stand opens at once, over them, and they stay.
TEST_F(IdleWindowsTest, NothingTheProgramOpensComesOverAnOpenQuestion) {
    FollowUserInput(TestApp());
    RealBoxes realBoxes(router);
    QWidget filled, opened, closed;  // a fill's notice, a window an event opens, one it closes
    filled.setWindowTitle(QStringLiteral("filled"));
    opened.setWindowTitle(QStringLiteral("opened"));
    closed.setWindowTitle(QStringLiteral("closed"));
    for (QWidget* w : {&filled, &opened, &closed}) w->resize(120, 60);

    // What reaches the screen (its native window is shown), and whether a box was on it then.
    struct ScreenLog : QObject {
        std::vector<std::pair<std::string, bool>> shown;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() != QEvent::Show || object->isWidgetType()) return false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == object)
                    shown.emplace_back(qobject_cast<QDialog*>(w) != nullptr
                                           ? RealBoxes::Text(*static_cast<QDialog*>(w))
                                           : w->windowTitle().toStdString(),
                                       RealBoxes::Front() != nullptr && RealBoxes::Front() != w);
            return false;
        }
    } log;
    TestApp().installEventFilter(&log);

    int step = 0;
    std::vector<std::string> answered;
    std::vector<std::string> standingUnderTheSecond;
    QElapsedTimer waited;
    QTimer driver;
    driver.setInterval(1);
    QObject::connect(&driver, &QTimer::timeout, &frame, [&] {
        QDialog* front = RealBoxes::Front();
        switch (step) {
            case 0:
                ++step;
                QTimer::singleShot(0, &frame, [] { AskYesNo(L"Send the order?"); });
                break;
            case 1:  // the question is open: a fill, a window the program opens, an event's box
                if (front == nullptr) break;
                ++step;
                ShowInTurn(&filled, [&filled] { filled.show(); });
                opened.show();
                closed.show();
                ShowMessageLater(L"told meanwhile");
                waited.start();
                break;
            case 2:  // a while for any of them to reach the screen; one closed meanwhile
                if (waited.elapsed() < 200) break;
                ++step;
                closed.close();
                answered.push_back(RealBoxes::Text(*front));
                RealBoxes::Press(*front, true);
                break;
            case 3:  // the event's box, once the windows are up
                if (front == nullptr) break;
                ++step;
                answered.push_back(RealBoxes::Text(*front));
                RealBoxes::Press(*front, true);
                break;
            case 4:  // with the windows standing, a window asks again
                if (front != nullptr || !filled.isVisible() || !opened.isVisible()) break;
                ++step;
                QTimer::singleShot(0, &frame, [] { AskYesNo(L"Cancel the order?"); });
                break;
            case 5:
                if (front == nullptr) break;
                ++step;
                for (QWidget* w : {&filled, &opened})
                    if (w->isVisible())
                        standingUnderTheSecond.push_back(w->windowTitle().toStdString());
                answered.push_back(RealBoxes::Text(*front));
                RealBoxes::Press(*front, false);
                break;
            default:
                break;
        }
    });
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(step == 6 && RealBoxes::Front() == nullptr, 10000);
    driver.stop();
    TestApp().removeEventFilter(&log);

    using Shown = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(log.shown, (Shown{{"Send the order?", false},
                                {"filled", false},
                                {"opened", false},
                                {"told meanwhile", false},
                                {"Cancel the order?", false}}));
    EXPECT_EQ(answered,
              (std::vector<std::string>{"Send the order?", "told meanwhile", "Cancel the order?"}));
    EXPECT_EQ(standingUnderTheSecond, (std::vector<std::string>{"filled", "opened"}));
    EXPECT_FALSE(closed.isVisible());
    EXPECT_EQ(HeldQuestionCount(), 0u);
}

// A question the lock held is asked about the world as it is after the unlock: its check runs
// then, before the box shows again, against what is true now (not what was true at the lock).
// A check that finds the question gone tells the trader why, in a box of its own that shows at
// once; the question never shows again and its caller gets no "Yes". One that still stands is
// asked again, saying it was asked before the lock.
TEST_F(IdleWindowsTest, AHeldQuestionIsCheckedAgainstTheStateNowBeforeItIsAskedAgain) {
    const struct {
        const char* name;
        bool goneMeanwhile;
        std::vector<std::string> shownAfterUnlock;
        bool yes;
        // A notice an event asks while locked, the question waiting beneath: not the question's,
        // its check is not run for it.
        bool noticeMeanwhile = false;
    } cases[] = {
        {"still stands: asked again", false, {"Continue ?"}, true},
        {"gone meanwhile: told, not asked", true, {"it fired while VEXA was locked"}, false},
        {"an event's notice meanwhile", false, {"Continue ?", "the link is back"}, true, true},
        {"gone, an event's notice meanwhile",
         true,
         {"it fired while VEXA was locked", "the link is back"},
         false,
         true},
    };
    FollowUserInput(TestApp());
    for (const auto& c : cases) {
        RealBoxes realBoxes(router);
        bool gone = false;
        int checks = 0;
        bool checkedBehindTheLock = false;
        std::vector<std::string> shownAfterUnlock;
        std::vector<QString> notes;
        bool yes = false, asked = false;
        QTimer::singleShot(0, &frame, [&] {
            const AskAgainOnlyIf stillStands([&] {
                ++checks;
                checkedBehindTheLock = checkedBehindTheLock || Lock() != nullptr;
                if (!gone) return true;
                ShowMessage(L"it fired while VEXA was locked");
                return false;
            });
            yes = AskYesNo(L"Continue ?");
            asked = true;
        });
        int step = 0;
        QTimer driver;
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, &frame, [&] {
            QDialog* front = RealBoxes::Front();
            switch (step) {
                case 0:  // the question is open: the lock comes, and the world moves on
                    if (front == nullptr) break;
                    ++step;
                    OpenPrompt();
                    Prompt()->close();
                    gone = c.goneMeanwhile;
                    break;
                case 1:
                    if (Lock() == nullptr) break;
                    ++step;
                    if (c.noticeMeanwhile)
                        QTimer::singleShot(0, &frame, [] { ShowMessage(L"the link is back"); });
                    QTimer::singleShot(0, &frame, [this] {
                        QTest::keyClicks(&Lock()->PasswordEdit(), "Secret1");
                        QTest::keyClick(&Lock()->PasswordEdit(), Qt::Key_Return);
                    });
                    break;
                default:
                    if (front == nullptr) break;
                    shownAfterUnlock.push_back(RealBoxes::Text(*front));
                    notes.push_back(RealBoxes::Note(*front));
                    RealBoxes::Press(*front, true);
            }
        });
        driver.start();
        QTRY_VERIFY_WITH_TIMEOUT(asked && shownAfterUnlock.size() >= c.shownAfterUnlock.size(),
                                 10000);
        driver.stop();
        EXPECT_EQ(shownAfterUnlock, c.shownAfterUnlock) << c.name;
        EXPECT_EQ(yes, c.yes) << c.name;
        EXPECT_EQ(checks, 1) << c.name;
        EXPECT_FALSE(checkedBehindTheLock) << c.name;
        if (!c.goneMeanwhile && !notes.empty()) {
            EXPECT_EQ(notes.front(), QStringLiteral("Asked before VEXA was locked.")) << c.name;
        }
        EXPECT_EQ(HeldQuestionCount(), 0u) << c.name;
    }
}

TEST_F(IdleWindowsTest, ContinueKeepsTheWindowsAndClosingTheLockExits) {
    OpenPrompt();
    QTest::qWait(0);
    UserActivePromptFrm* prompt = Prompt();
    ASSERT_NE(prompt, nullptr);
    Control<QPushButton>(*prompt, UserActivePromptFrm::kContinueButton)->click();
    EXPECT_FALSE(prompt->TimerRunning());
    EXPECT_EQ(Lock(), nullptr);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(supervisor.idleCheckEnabled());

    OpenPrompt();
    Prompt()->close();  // the close box
    UserActionBlockFrm* lock = Lock();
    ASSERT_NE(lock, nullptr);
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Escape);
    EXPECT_TRUE(lock->isVisible());
    lock->close();
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(host.exitFlagAtClose);
    EXPECT_TRUE(host.logged(L"Main|UserActionBlockFrm::OnClose|False"));
}

}  // namespace
}  // namespace vexa_test
