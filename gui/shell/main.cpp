// The VEXA program: crash reports, the command line (the credential wiped from the argument
// list before anything else reads it), then the application object's start-up, the event loop
// and the exit.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "gui/common/CrashDump.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "gui/shell/QtSoundPlayer.h"
#include "gui/shell/VEXAApp.h"

namespace {

using namespace dorvane::vexa::frontend;

// The plain message boxes; the confirmation and information dialogs are the program's own boxes.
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

    QApplication qtApp(argc, argv);
    SetScreenDpiSource([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    });
    MessageBoxPresenter messageBoxes;
    SystemBoxPresenter presenter(&messageBoxes);
    SetUserMessagePresenter(&presenter);
    QtSoundPlayer sound;
    SetSoundPlayer(&sound);

    int result = 0;
    {
        CVEXAApp app;
        if (app.InitInstance(options)) result = QApplication::exec();
        app.ExitInstance();
    }
    SetSoundPlayer(nullptr);
    SetUserMessagePresenter(nullptr);
    return result;
}
