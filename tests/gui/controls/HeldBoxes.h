#pragma once
// The program's boxes run as a trader meets them when the idle lock comes while one is open: the
// lock holds it, the world changes behind the lock, and the trader unlocks and answers what he
// meets then.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/services/dialogs/SystemBoxes.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

// The text a box shows: a message box's, the confirmation's or information dialog's, or the
// plain question box's.
inline std::wstring BoxText(const QDialog& box) {
    if (const auto* message = qobject_cast<const QMessageBox*>(&box))
        return message->text().toStdWString();
    for (const int id : {SystemConfirmFrm::kText, SystemInfoFrm::kText})
        if (const auto* label = box.findChild<QLabel*>(QString::number(id)))
            return label->text().toStdWString();
    for (const auto* label : box.findChildren<QLabel*>())
        if (label->objectName() != QStringLiteral("vexaAskedBeforeLock"))
            return label->text().toStdWString();
    return {};
}

// The program's boxes, run as the trader meets them. Once armed, the first box asked is open
// when the idle lock comes: the lock hides and holds it, `meanwhile` changes the world behind
// the lock, and the trader unlocks. Every box shown after the unlock is noted and answered
// as the case says ("Yes", or "OK", unless it says "No").
struct LockDuringQuestion : window_kit::DialogRunner {
    LockDuringQuestion()
        : previousRunner(window_kit::SetDialogRunner(this)),
          previousPresenter(SetUserMessagePresenter(&boxes)) {}
    ~LockDuringQuestion() override {
        SetUserMessagePresenter(previousPresenter);
        window_kit::SetDialogRunner(previousRunner);
    }
    int runModal(QDialog& dialog) override {
        if (armed) {
            armed = false;
            asked = BoxText(dialog);
            window_kit::HoldBoxesWhileAway();
            EXPECT_TRUE(window_kit::HoldIfAsking(dialog));
            if (meanwhile) meanwhile();
            window_kit::ReleaseHeldQuestions();
            return QDialog::Rejected;  // as Qt ends the run of a dialog hidden
        }
        (asked.empty() ? before : afterUnlock).push_back(BoxText(dialog));
        if (!asked.empty() && look) look(dialog);
        return asked.empty() ? kIdYes : answer;
    }
    bool armed = false;
    int answer = kIdYes;  // the trader's answer to every box after the unlock
    std::function<void()> meanwhile;
    std::function<void(QDialog&)> look;     // sees each box shown after the unlock
    std::wstring asked;                     // the question the lock held
    std::vector<std::wstring> before;       // boxes answered before it
    std::vector<std::wstring> afterUnlock;  // what the trader met after the unlock
    window_kit::DialogRunner* previousRunner;
    PlainMessageBoxes plain;
    SystemBoxPresenter boxes{&plain};
    UserMessagePresenter* previousPresenter;
};

}  // namespace vexa_test
