#pragma once
// Keeps an application's rules: loads each rule library from the program's
// folder, and passes the template's events on to every rule in turn.

#include <string>
#include <vector>

#include "framework/IFoundation.h"
#include "framework/ILogger.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/IRuleHandler.h"
#include "framework/host/IZqContext.h"

namespace qmx::tbx {

class RuleManager : public IAppTemplateEvent {
public:
    // host is not owned and must outlive the rule manager. Destruction frees
    // the libraries of rules still held.
    RuleManager(bool processMode, int reserved, IFoundation* host);
    virtual ~RuleManager();
    RuleManager(const RuleManager&) = delete;
    RuleManager& operator=(const RuleManager&) = delete;

    // Loads file (a plain name in the program's folder) and keeps the object
    // its factory makes. Library and factory codes are returned unchanged;
    // nothing stays loaded on failure.
    int AddRule(const char* id, const char* name, const char* file,
                ZqSharedPtrT<IZqContext> setting);

    int OnInitialized() override;
    int OnRunning() override;
    int OnClosing() override;
    // Closes in reverse order, forgets the rules, then frees their libraries.
    int OnClosed() override;
    void OnLog(int level, const char* module, const char* proc, const char* detail, int reserved,
               bool flag) override;

    std::size_t RuleCount() const { return m_rules.size(); }

private:
    struct Rule {
        ZqSharedPtrT<ISharedObject> object;
        std::string id;
        std::string name;
        void* module = nullptr;
        ZqSharedPtrT<IZqContext> setting;
    };

    IFoundation* const m_host;
    std::vector<Rule> m_rules;
    ZqSharedPtrT<exl::ILogger> m_logger;
    const bool m_processMode;
};

}  // namespace qmx::tbx
