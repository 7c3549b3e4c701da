// Crashes on purpose after a start-up that took a credential from its command line.
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "gui/common/CrashDump.h"
#include "gui/common/StartOptions.h"

using namespace dorvane::vexa::frontend;

int main(int argc, char** argv) {
    rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the report is the point, not a core file
    InstallCrashHandler();
    StartOptions options = PresetStartOptions();
    ParseCommandLine(options, argc, argv);
    // The record keeps the credential, as it does until the agent has it.
    std::printf("credential kept: %d\n", options.loginCredential[0] != 0);
    std::fflush(stdout);
    // A real invalid access: a write to a page with no access rights.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 2;
    *static_cast<volatile int*>(page) = 1;
    return options.loginCredential[0];
}
