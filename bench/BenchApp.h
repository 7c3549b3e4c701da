#pragma once
// The offscreen application the widget benchmarks run in.

#include <QApplication>
#include <string>

#include "gui/controls/ScrollBarStyle.h"

namespace vexa::bench {

// Made on the first call, named after the first caller's `program`; offscreen unless the
// environment asks for another platform; in the program's style. Never destroyed: its end at
// exit would come after Qt's own thread storage is gone.
inline QApplication& OffscreenApp(const char* program) {
    static int argc = 1;
    static std::string name = program;
    static char* argv[] = {name.data(), nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        dorvane::vexa::frontend::InstallProgramStyle();
        return made;
    }();
    return *app;
}

}  // namespace vexa::bench
