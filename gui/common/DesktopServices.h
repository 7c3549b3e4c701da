#pragma once
#include <string>
#include <vector>

// Web pages and other programs, reached through small interfaces that tests replace. Neither
// ever goes through a shell: web pages are http or https addresses only, programs start from an
// argument vector.
namespace dorvane::vexa::frontend {

// True for an absolute http or https address with a host (scheme compared ignoring case).
bool IsWebAddress(const std::wstring& url);

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Opens the page in the user's browser; false when refused or it could not be opened.
    virtual bool openUrl(const std::wstring& url) = 0;
};
// Installs `launcher` (not owned; nullptr restores the desktop one) and returns the previous.
UrlLauncher* SetUrlLauncher(UrlLauncher* launcher);
// Opens `url` through the installed launcher; anything but an http(s) address is refused
// (false) before any launcher sees it.
bool OpenWebPage(const std::wstring& url);

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `program` detached with `arguments` as its argument vector (argv[1..]); false when
    // it could not be started.
    virtual bool start(const std::wstring& program, const std::vector<std::wstring>& arguments) = 0;
};
// Installs `starter` (not owned; nullptr restores the real one) and returns the previous one.
ProgramStarter* SetProgramStarter(ProgramStarter* starter);
bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace dorvane::vexa::frontend
