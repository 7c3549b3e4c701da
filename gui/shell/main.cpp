// The VEXA program. Start-up so far: crash reports, the command line (the credential wiped
// from the argument list before anything else reads it), the logging marker file, the
// screen's display class and the message presenter; no window is shown yet.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "gui/common/CrashDump.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/UIMetrics.h"

namespace {

using namespace dorvane::vexa::frontend;

class MessageBoxPresenter final : public UserMessagePresenter {
public:
    int messageBoxOk(const std::wstring& caption, const std::wstring& text) override {
        QMessageBox::information(nullptr, QString::fromStdWString(caption),
                                 QString::fromStdWString(text));
        return kIdOk;
    }
    int messageBoxYesNo(const std::wstring& caption, const std::wstring& text) override {
        return QMessageBox::question(nullptr, QString::fromStdWString(caption),
                                     QString::fromStdWString(text)) == QMessageBox::Yes
                   ? kIdYes
                   : kIdNo;
    }
    int confirmDialog(const std::wstring& text) override {
        return messageBoxYesNo(GetMessageBoxTitle(), text) == kIdYes ? kIdYes : kIdCancel;
    }
    int infoDialog(const std::wstring& text) override {
        messageBoxOk(GetMessageBoxTitle(), text);
        return kIdYes;
    }
};

}  // namespace

int main(int argc, char** argv) {
    InstallCrashHandler();

    StartOptions options = PresetStartOptions();
    ParseCommandLine(options, argc, argv);
    if (options.updateFlag) {
        // The updater is started here once it exists; the program ends either way.
        WipeCredential(options);
        return 0;
    }
    ApplyMiscIniOverride(options);

    QApplication app(argc, argv);
    SetScreenDpiSource([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    });
    UIMetrics metrics;
    metrics.DetectDisplayClass();

    MessageBoxPresenter presenter;
    SetUserMessagePresenter(&presenter);

    WipeCredential(options);
    SetUserMessagePresenter(nullptr);
    return 0;
}
