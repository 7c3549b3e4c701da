// Crashes on purpose after a start-up that took a credential from its command line.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "gui/common/CrashDump.h"
#include "gui/common/StartOptions.h"

using namespace dorvane::vexa::frontend;

int main(int argc, char** argv) {
    InstallCrashHandler();
    StartOptions options = PresetStartOptions();
    ParseCommandLine(options, argc, argv);
    // The record keeps the credential, as it does until the agent has it.
    std::printf("credential kept: %d\n", options.loginCredential[0] != 0);
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    if (argc > 0) *nowhere = 1;  // SIGSEGV
    return options.loginCredential[0];
}
