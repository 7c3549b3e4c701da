#pragma once
#include <QDialog>
#include <string>

#include "gui/common/CsvExport.h"

class QPushButton;
class QRadioButton;

// The modal "Printf and Save" dialog of the list exports: "Printf" is shown disabled, "Save"
// leads to the save-file dialog. A chosen file that exists already is replaced only when the
// user agrees; otherwise the save-file dialog comes back.
namespace dorvane::vexa::frontend {

// The save-file dialog; tests install their own.
class SaveFileChooser {
public:
    virtual ~SaveFileChooser() = default;
    // True and the full path when the user chose a file ("csv" is added to a name without a
    // suffix).
    virtual bool chooseSaveFile(std::wstring& path) = 0;
};
// Installs `chooser` (not owned; nullptr restores the Qt one) and returns the previous one.
SaveFileChooser* SetSaveFileChooser(SaveFileChooser* chooser);

class OutputWizardFrm : public QDialog {
public:
    static constexpr int kPrintfRadio = 1089;
    static constexpr int kSaveRadio = 1140;
    static constexpr int kSubmitButton = 1697;

    explicit OutputWizardFrm(QWidget* parent = nullptr);
    // kIdOk when a file was chosen, else kIdCancel.
    int DoModal();
    const std::wstring& GetFilePath() const { return path_; }
    void OnBnClickedSubmit();

private:
    QRadioButton* save_ = nullptr;
    std::wstring path_;
};

// The export's save dialog over OutputWizardFrm.
class OutputWizardSaveDialog final : public CsvSaveDialog {
public:
    bool run(std::wstring& path) override;
};

}  // namespace dorvane::vexa::frontend
