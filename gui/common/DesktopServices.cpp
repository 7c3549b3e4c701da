/*
 * Opens web pages and starts programs through Qt, unless a caller has installed a replacement
 * object. Each open or start call picks the installed object if there is one, else a default built
 * on first use. The installed pointers are shared, unlocked and not owned, so a replacement must
 * outlive its installation and must not be swapped while another thread is using it.
 */
#include "gui/common/DesktopServices.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dorvane::vexa::frontend {

namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const std::wstring& url) override {
        // Repeats the test made by OpenWebPage, so the rule also holds when this object is called
        // directly.
        if (!IsWebAddress(url)) return false;
        return QDesktopServices::openUrl(QUrl(QString::fromStdWString(url), QUrl::StrictMode));
    }
};

// QProcess starts the program itself from the vector (no shell) and detaches it.
class DetachedProgramStarter final : public ProgramStarter {
public:
    bool start(const std::wstring& program, const std::vector<std::wstring>& arguments) override {
        QStringList list;
        for (const std::wstring& argument : arguments) list << QString::fromStdWString(argument);
        return QProcess::startDetached(QString::fromStdWString(program), list);
    }
};

DesktopUrlLauncher& DefaultLauncher() {
    static DesktopUrlLauncher launcher;
    return launcher;
}
DetachedProgramStarter& DefaultStarter() {
    static DetachedProgramStarter starter;
    return starter;
}

UrlLauncher* g_launcher = nullptr;
ProgramStarter* g_starter = nullptr;

}  // namespace

bool IsWebAddress(const std::wstring& url) {
    const QUrl parsed(QString::fromStdWString(url), QUrl::StrictMode);
    // Text without a scheme parses as relative and is refused; a file address with an empty host
    // fails the last test.
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

UrlLauncher* SetUrlLauncher(UrlLauncher* launcher) {
    UrlLauncher* previous = g_launcher;
    g_launcher = launcher;
    return previous;
}

bool OpenWebPage(const std::wstring& url) {
    if (!IsWebAddress(url)) return false;
    return (g_launcher ? *g_launcher : DefaultLauncher()).openUrl(url);
}

ProgramStarter* SetProgramStarter(ProgramStarter* starter) {
    ProgramStarter* previous = g_starter;
    g_starter = starter;
    return previous;
}

bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    // An empty name is refused before any starter, installed or default, is called.
    if (program.empty()) return false;
    return (g_starter ? *g_starter : DefaultStarter()).start(program, arguments);
}

}  // namespace dorvane::vexa::frontend
