// The VEXA program: crash reports, the command line (the credential wiped from the argument
// list before anything else reads it), then the application object's start-up, the event loop
// and the exit.
#include <QApplication>
#include <QScreen>

#include "gui/common/CrashDump.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "gui/shell/SoundModule.h"
#include "gui/shell/VEXAApp.h"

using namespace dorvane::vexa::frontend;

int main(int argc, char** argv) {
    InstallCrashHandler();

    StartOptions options = PresetStartOptions();
    ParseCommandLine(options, argc, argv);

    QApplication qtApp(argc, argv);
    SetScreenDpiSource([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    });
    // Every box is owned by the window that asks it.
    window_kit::FollowUserInput(qtApp);
    PlainMessageBoxes messageBoxes;
    SystemBoxPresenter presenter(&messageBoxes);
    SetUserMessagePresenter(&presenter);
    ModuleSoundPlayer sound;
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
