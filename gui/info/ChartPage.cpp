/*
 * Offers one button that starts the charting program, and a modal dialog for when that program is
 * missing. A click passes the located path and an installer object to LaunchChart, which runs the
 * dialog only if nothing exists at that path. The dialog ends with OK solely when an executable
 * file was picked; following the download link or cancelling the file dialog ends it with Cancel.
 * The file dialog sits behind a replaceable chooser, so the flow can run without Qt's own.
 */
#include "gui/info/ChartPage.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {

// The link reads blue (COLORREF 0xFF0000) on the dialog's own background.
constexpr ColorRef kLinkColour = 0xFF0000;
// The product's name and version, fixed in the page's template.
constexpr wchar_t kChartButtonCaption[] = L"Dorvane Chart 3.5";

class QtProgramFileChooser final : public ProgramFileChooser {
public:
    // Leaves the path untouched unless a file was accepted. The mode allows a single existing
    // file, so the first entry is the whole selection.
    bool chooseProgramFile(std::wstring& path) override {
        QFileDialog dialog(nullptr);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.selectFile(Q(kChartProgramName));
        // One entry labelled "*.exe" that lists every file.
        dialog.setNameFilter(QStringLiteral("*.exe (*)"));
        if (RunModal(dialog) != QDialog::Accepted) return false;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return false;
        path = files.front().toStdWString();
        return true;
    }
};

// Null stands for the Qt chooser, which Chooser supplies as the fallback.
ProgramFileChooser*& InstalledChooser() {
    static ProgramFileChooser* chooser = nullptr;
    return chooser;
}

ProgramFileChooser& Chooser() {
    static QtProgramFileChooser qtChooser;
    ProgramFileChooser* chooser = InstalledChooser();
    return chooser != nullptr ? *chooser : qtChooser;
}

// A static with the notify style: a click reports to its owner.
class LinkLabel final : public QLabel {
public:
    LinkLabel(QWidget* parent, std::function<void()> clicked)
        : QLabel(parent), clicked_(std::move(clicked)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // The release must fall inside the label, so pressing the link and dragging away cancels
        // the click. The event position and rect() are both in the label's own coordinates.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            clicked_();
    }

private:
    std::function<void()> clicked_;
};

}  // namespace

ProgramFileChooser* SetProgramFileChooser(ProgramFileChooser* chooser) {
    ProgramFileChooser* previous = InstalledChooser();
    InstalledChooser() = chooser;
    return previous;
}

// ---- installer dialog

ChartInstallWizardFrm::ChartInstallWizardFrm(QWidget* parent) : QDialog(parent) {
    setFont(info_kit::DialogFont());
    setFixedSize(Du(0, 0, 173, 94).size());
    setWindowTitle(Text(info_text::kGetChart));

    auto* download = Named(new QGroupBox(Text(info_text::kDownloadLink), this), kDownloadGroup);
    download->setGeometry(Du(5, 5, 160, 40));
    link_ = Named(new LinkLabel(this, [this] { OnDownload(); }), kDownloadLink);
    link_->setText(Text(info_text::kDownloadNewChart));
    QFont linkFont = ToQFont(L"Tahoma", 16, 0);
    linkFont.setUnderline(true);
    link_->setFont(linkFont);
    // Widened about the frame's centre when the product's name needs more than the template
    // gives, so the link is never cut.
    QRect linkRect = Du(36, 22, 103, 14);
    // The 4 extra pixels leave room around the text, and the cap keeps the link inside the frame.
    // For example, with a template width of 150 and a frame 240 wide, a needed width of 300
    // becomes min(300, 232) = 232, and the left edge moves to the frame's centre minus 116.
    const int needed = link_->fontMetrics().horizontalAdvance(link_->text()) + 4;
    if (needed > linkRect.width()) {
        linkRect.setWidth(std::min(needed, download->geometry().width() - 8));
        linkRect.moveLeft(download->geometry().center().x() - linkRect.width() / 2);
    }
    link_->setGeometry(linkRect);
    window_kit::PaintText(*link_, kLinkColour);

    auto* installed =
        Named(new QGroupBox(Text(info_text::kAlreadyInstalled), this), kInstalledGroup);
    installed->setGeometry(Du(4, 51, 161, 40));
    select_ = Named(new CButtonEx(this), kSelectExeButton);
    select_->setGeometry(Du(44, 65, 75, 20));
    select_->SetColorAndFont(kButtonFace, L"Arial", 16, 700);
    select_->setText(Text(info_text::kSelectExe));
    QObject::connect(select_, &QPushButton::clicked, this, [this] { OnSelectExe(); });
}

// Turns Qt's result into the dialog ids that callers compare with; closing the window by other
// means also counts as Cancel.
int ChartInstallWizardFrm::DoModal() {
    return RunModal(*this) == QDialog::Accepted ? kIdOk : kIdCancel;
}

// The dialog ends whether or not the page opened; a failure is only logged. LaunchChart then sees
// no chosen program and reports NoProgram.
void ChartInstallWizardFrm::OnDownload() {
    if (!OpenChartDownload()) InfoLog(L"OnDownload", L"the download could not be opened");
    reject();
}

void ChartInstallWizardFrm::OnSelectExe() {
    std::wstring path;
    // Cancelling the file dialog closes this dialog too, whereas a file that is not executable
    // leaves it open for another try.
    if (!Chooser().chooseProgramFile(path)) {
        reject();
        return;
    }
    if (!IsExecutableFile(path)) {
        InfoLog(L"OnSelectExe", L"not an executable file: " + path);
        ShowMessage(LoadLocalizedString(info_text::kNotAProgram));
        return;
    }
    // Set just before accepting, so the path stays empty in a dialog that ended with Cancel.
    chosenPath_ = path;
    accept();
}

// The caller's path is written only on OK. The dialog is built afresh for each run, so no earlier
// choice carries over.
bool ChartInstallDialog::run(std::wstring& chosenPath) {
    ChartInstallWizardFrm dialog;
    if (dialog.DoModal() != kIdOk) return false;
    chosenPath = dialog.GetChosenPath();
    return true;
}

// ---- page

ChartPage::ChartPage(QWidget* parent) : QWidget(parent) {
    setFont(info_kit::DialogFont());
    button_ = Named(new QPushButton(Q(kChartButtonCaption), this), kChartButton);
    button_->setGeometry(Du(143, 132, 147, 72));
    QObject::connect(button_, &QPushButton::clicked, this, [this] { OnBnClickedChart(); });
}

void ChartPage::CreatePage(const QRect& rect, QWidget* parent) {
    // The parent comes first because the rectangle is relative to it. Qt hides a widget when its
    // parent is set, so the page has to be shown afterwards.
    setParent(parent);
    setGeometry(rect);
}

void ChartPage::OnBnClickedChart() {
    ChartInstallDialog installer;
    // The installer object is cheap to pass along: its dialog is not built until LaunchChart calls
    // run. Results without a case here show no message; a failed start leaves just a log line.
    switch (LaunchChart(LocateChartProgram(), installer, ChartLaunchValue(), GetLanguage())) {
        case ChartLaunch::NotAProgram:
            ShowMessage(LoadLocalizedString(info_text::kNotAProgram));
            break;
        case ChartLaunch::NoLaunchValue:
            ShowMessage(LoadLocalizedString(info_text::kNoChartLaunchValue));
            break;
        default:
            break;
    }
}

}  // namespace dorvane::vexa::frontend
