#pragma once
#include <QDialog>
#include <QWidget>
#include <string>

#include "gui/info/ChartRules.h"

class QLabel;
class QPushButton;

// The "Chart" tab page, one large button that starts the charting program, and the modal
// installer dialog shown when the program is not where it should be.
namespace dorvane::vexa::frontend {

class CButtonEx;

// The open-file dialog of "Select the EXE"; tests install their own.
class ProgramFileChooser {
public:
    virtual ~ProgramFileChooser() = default;
    // True and the full path when the user chose a file.
    virtual bool chooseProgramFile(std::wstring& path) = 0;
};
// Installs `chooser` (not owned; nullptr restores the Qt one) and returns the previous one.
ProgramFileChooser* SetProgramFileChooser(ProgramFileChooser* chooser);

class ChartInstallWizardFrm : public QDialog {
public:
    static constexpr int kDownloadGroup = 1613;
    static constexpr int kInstalledGroup = 1614;
    static constexpr int kDownloadLink = 1615;
    static constexpr int kSelectExeButton = 1616;

    explicit ChartInstallWizardFrm(QWidget* parent = nullptr);
    // kIdOk when a program was chosen, else kIdCancel.
    int DoModal();
    const std::wstring& GetChosenPath() const { return chosenPath_; }

    // The link: the download opens in the user's browser, the dialog ends with Cancel.
    void OnDownload();
    // The file dialog; a chosen regular executable file ends the dialog with OK, any other
    // choice is refused with a message and the dialog stays.
    void OnSelectExe();

    QLabel* link() const { return link_; }
    CButtonEx* selectButton() const { return select_; }

private:
    std::wstring chosenPath_;
    QLabel* link_ = nullptr;
    CButtonEx* select_ = nullptr;
};

// The installer dialog as the chart page runs it.
class ChartInstallDialog final : public ChartInstaller {
public:
    bool run(std::wstring& chosenPath) override;
};

class ChartPage : public QWidget {
public:
    static constexpr int kChartButton = 1612;

    explicit ChartPage(QWidget* parent = nullptr);
    void CreatePage(const QRect& rect, QWidget* parent);

    // The button: looks the program up afresh and starts it, or runs the installer.
    void OnBnClickedChart();
    QPushButton* chartButton() const { return button_; }

private:
    QPushButton* button_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
