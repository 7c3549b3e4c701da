#include "gui/shell/MainFrame.h"

#include <QCloseEvent>
#include <QMoveEvent>

#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/UserSettings.h"
#include "gui/shell/MainViewRules.h"

namespace dorvane::vexa::frontend {

CMainFrame::CMainFrame(ApplicationController& controller, AgentExecutor& executor)
    : QWidget(nullptr, Qt::Window), controller_(controller), executor_(executor) {
    const FrameSize size = MainFrameSize(controller_.getUIMetrics().GetDisplayClass());
    // The user cannot resize the frame: minimum and maximum are the same.
    setFixedSize(size.width, size.height);
    setObjectName(QStringLiteral("mainFrame"));
}

void CMainFrame::setView(QWidget* view) {
    view_ = view;
    if (view_ == nullptr) return;
    view_->setParent(this);
    view_->move(0, 0);
    view_->resize(size());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (exitConfirmed_) {
        event->accept();
        return;
    }
    // Requests whose answer never came are named: the next login's order lists tell.
    const std::wstring unknown = Requests().DescribeUnknown();
    const std::wstring told = unknown.empty()
                                  ? std::wstring()
                                  : LoadLocalizedString(kTextUnknownAtExit) + L"\n" + unknown;
    if (!controller_.isExitWithoutPrompt()) {
        const std::wstring question = LoadLocalizedString(kTextExitQuestion);
        if (!ShowConfirmDialog(told.empty() ? question : told + L"\n\n" + question)) {
            event->ignore();
            return;
        }
    } else if (!told.empty()) {
        ShowMessage(told);
    }
    exitConfirmed_ = true;
    executor_.setClosing();
    // Where it stands now, whatever move Qt heard of last.
    NotePlace();
    controller_.saveAll();
    // A file that turned unreadable during the session kept this exit's changes out of it.
    TellRefusedSettingsFiles();
    if (onExit) onExit();
    event->accept();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (NotePlace()) controller_.popups().repositionNavigatorFrm();
}

bool CMainFrame::NotePlace() {
    // Hidden (the idle lock), the window is not where the trader put it: a window manager that
    // takes its frame away moves it to where the frame stood. (A move pending when it is shown
    // comes before it counts as visible, no longer hidden.)
    if (!trackPosition_ || isMinimized() || isHidden()) return false;
    const QRect r = window_kit::SavedFrameRect(*this);
    controller_.getWindowLayout().setMainRect(
        WindowRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    return true;
}

}  // namespace dorvane::vexa::frontend
