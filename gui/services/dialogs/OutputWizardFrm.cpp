/*
 * Turns the wizard's Submit press into a full file path for an export. OutputWizardSaveDialog::run
 * shows OutputWizardFrm, whose submit handler asks the current SaveFileChooser until a path is
 * accepted or the user backs out. The accepted path waits in path_ and is read once DoModal has
 * returned kIdOk. The chooser sits behind one process-wide pointer, so a replacement takes effect
 * at the next Submit, even in a wizard that is already open.
 */
#include "gui/services/dialogs/OutputWizardFrm.h"

#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <system_error>

#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {

class QtSaveFileChooser final : public SaveFileChooser {
public:
    bool chooseSaveFile(std::wstring& path) override {
        QFileDialog dialog(nullptr);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        // One entry labelled "*.csv" that lists every file. The wizard asks before
        // replacing a file itself.
        dialog.setNameFilter(QStringLiteral("*.csv (*)"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (RunModal(dialog) != QDialog::Accepted) return false;
        const QStringList files = dialog.selectedFiles();
        // Like a cancel, an empty selection leaves `path` as the caller passed it.
        if (files.isEmpty()) return false;
        path = files.front().toStdWString();
        return true;
    }
};

// Hands out the static slot itself by reference, so SetSaveFileChooser can write the same pointer
// that Chooser reads.
SaveFileChooser*& InstalledChooser() {
    static SaveFileChooser* chooser = nullptr;
    return chooser;
}

// Looks at the slot again on each call; null falls back to the Qt chooser, which is built on first
// use and kept.
SaveFileChooser& Chooser() {
    static QtSaveFileChooser qtChooser;
    SaveFileChooser* installed = InstalledChooser();
    return installed ? *installed : qtChooser;
}

// The error_code overload returns false on a failed lookup instead of throwing, so a path that
// cannot be examined is accepted without the replace question.
bool FileExists(const std::wstring& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

}  // namespace

SaveFileChooser* SetSaveFileChooser(SaveFileChooser* chooser) {
    SaveFileChooser* previous = InstalledChooser();
    InstalledChooser() = chooser;
    return previous;
}

OutputWizardFrm::OutputWizardFrm(QWidget* parent) : QDialog(parent) {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(info_text::kPrintfAndSave));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(Du(0, 0, 137, 47).size());
    auto* printfRadio = Named(new QRadioButton(Text(info_text::kPrintf), this), kPrintfRadio);
    printfRadio->setGeometry(Du(9, 10, 40, 10));
    printfRadio->setEnabled(false);
    save_ = Named(new QRadioButton(Text(info_text::kSave), this), kSaveRadio);
    save_->setGeometry(Du(78, 10, 40, 10));
    save_->setChecked(true);
    auto* submit = Named(new QPushButton(QStringLiteral("Submit"), this), kSubmitButton);
    submit->setGeometry(Du(41, 28, 50, 14));
    submit->setAutoDefault(false);
    connect(submit, &QPushButton::clicked, this, [this] { OnBnClickedSubmit(); });
}

// Folds every result other than kIdOk, such as Escape or the close box, into kIdCancel.
int OutputWizardFrm::DoModal() {
    return RunModal(*this) == kIdOk ? kIdOk : kIdCancel;
}

void OutputWizardFrm::OnBnClickedSubmit() {
    if (!save_->isChecked()) {
        done(kIdCancel);
        return;
    }
    // The wizard is not shown again after this: both ways out of the loop end in done().
    hide();
    for (;;) {
        std::wstring path;
        if (!Chooser().chooseSaveFile(path) || path.empty()) {
            done(kIdCancel);
            return;
        }
        // The question comes up just for an existing file. Declining it starts a new round with an
        // empty path: picking an existing a.csv and answering no reopens the chooser, while a new
        // b.csv goes straight through.
        if (FileExists(path) &&
            !ShowConfirmDialog(path + L" " + LoadLocalizedString(info_text::kReplaceFile)))
            continue;
        path_ = std::move(path);
        done(kIdOk);
        return;
    }
}

// `path` is written on success alone, so a cancelled export keeps the caller's value.
bool OutputWizardSaveDialog::run(std::wstring& path) {
    OutputWizardFrm wizard;
    if (wizard.DoModal() != kIdOk) return false;
    path = wizard.GetFilePath();
    return true;
}

}  // namespace dorvane::vexa::frontend
