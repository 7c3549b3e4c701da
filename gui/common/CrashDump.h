#pragma once
#include <string>

// Crash reports. A handler on an alternate stack catches the fatal signals and writes a text
// report (the signal, the faulting address's kind and a backtrace; never memory contents) to
// "Dump_Files/VEXA-YYYYMMDD-hhmmss.dmp" in the per-user data folder, or to the current
// directory when that folder cannot be made. The folder is opened when the handler is
// installed, whatever the length of its path; the report is always a new file in it, never an
// existing one nor one reached through a link ("VEXA-YYYYMMDD-hhmmss-<pid>.dmp" when another
// report took that second's name). It then lets the signal end the process.
namespace dorvane::vexa::frontend {

// Opens (creating it when missing) the dump folder and installs the handler for SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT. Call once, early in main, before other threads exist.
void InstallCrashHandler();

// The folder the handler writes into (set by InstallCrashHandler); "." for the current one.
std::wstring CrashDumpFolder();

// The handler's body: returns 0 without writing when a debugger is attached (the signal is
// then passed on), else what WriteCrashDump returns. Async-signal-safe.
int CrashDumpFilter(int signal);

// Writes one report; 1 when written, -1 when the file could not be made. Async-signal-safe.
int WriteCrashDump(int signal);

}  // namespace dorvane::vexa::frontend
