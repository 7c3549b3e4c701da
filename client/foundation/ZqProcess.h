#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Process and system helpers. Programs are started directly with an argument
// vector, never through a shell.

namespace ZqL {

// The command line of a start: the program in double quotes, one blank, then
// the arguments unchanged (the caller quotes them itself). Null counts as "".
std::string ZqBuildCommandLine(const char* program, const char* arguments);

// Splits a command line into arguments by the Windows rules: the first
// argument is the program (up to the closing quote when it starts with one,
// otherwise up to the first blank or tab); then blanks and tabs separate,
// double quotes group and are removed, 2n backslashes before a quote give n
// backslashes, 2n+1 give n backslashes and a literal quote, and other
// backslashes are literal.
std::vector<std::string> ZqSplitCommandLine(const char* commandLine);

// Starts program with the arguments split from the command line above;
// searches the PATH when the program has no '/'. Returns the process id, 0
// when it could not be started. It does not wait: the caller reaps the child
// with ZqWaitProcess.
std::uint32_t ZqStartProcess(const char* program, const char* arguments);

// Waits without a time limit until the process ends. False at once when there
// is no such process. For a child of this process the wait also reaps it, and
// exitCode (when given) receives its exit status, or 128 + the signal number
// that ended it; for any other process exitCode is set to -1 (unknown).
bool ZqWaitProcess(std::uint32_t processId, int* exitCode = nullptr);

// Fills store with this process's arguments, each NUL-terminated, and argv
// with one pointer per argument into store (valid while store is unchanged).
void ZqGetCommandLineArgs(std::vector<char>& store, std::vector<char*>& argv);

// The full path of the running program; empty when it cannot be read.
std::string ZqGetProgramPath();

// The processors this process may run on (at least 1).
int ZqGetProcessorCount();

// Sleeps the calling thread; a negative time counts as 0.
void ZqSleep(int milliseconds);

// True while a tracer (debugger) is attached to this process.
bool ZqIsDebuggerPresent();

}  // namespace ZqL
