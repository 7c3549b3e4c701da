#include "gui/shell/MainFrame.h"

#include <QCloseEvent>
#include <QMoveEvent>

#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/UIMetrics.h"
#include "gui/settings/UserSettings.h"
#include "gui/shell/MainViewRules.h"
#include "gui/shell/ShellHost.h"

namespace dorvane::vexa::frontend {

CMainFrame::CMainFrame(ShellHost& host, AgentExecutor& executor)
    : QWidget(nullptr, Qt::Window), host_(host), executor_(executor) {
    const FrameSize size = MainFrameSize(host_.getUIMetrics().GetDisplayClass());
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
    if (!host_.isExitWithoutPrompt() &&
        !ShowConfirmDialog(LoadLocalizedString(kTextExitQuestion))) {
        event->ignore();
        return;
    }
    exitConfirmed_ = true;
    executor_.setClosing();
    host_.saveAll();
    if (onExit) onExit();
    event->accept();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!trackPosition_ || isMinimized()) return;
    const QRect r = frameGeometry();
    host_.getWindowLayout().setMainRect(
        WindowRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

}  // namespace dorvane::vexa::frontend
