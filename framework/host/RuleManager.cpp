/*
 * Loads rule libraries through the host, keeps the object each factory makes and passes the
 * application's events on to those objects. AddRule fills the list, and the event methods walk it,
 * finding each object's handler by a cross-cast. A library must stay loaded until the objects made
 * from it are gone, so both OnClosed and the destructor empty the list before freeing the modules.
 */
#include "framework/host/RuleManager.h"

#include <utility>

namespace qmx::tbx {

RuleManager::RuleManager(bool processMode, int, IFoundation* host)
    : m_host(host), m_processMode(processMode) {
    if (m_host != nullptr) m_host->CreateLogger("pfx", &m_logger);
}

// Rules that never reached OnClosed (a failed initialisation) still give
// their libraries back, after their objects.
RuleManager::~RuleManager() {
    // The handles are copied out because clearing the rules discards them. After OnClosed the list
    // is empty, so no library is freed twice.
    std::vector<void*> modules;
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule) {
        modules.push_back(rule->module);
    }
    m_rules.clear();
    for (void* module : modules) m_host->FreeComponentLibrary(module);
}

int RuleManager::AddRule(const char* id, const char* name, const char* file,
                         ZqSharedPtrT<IZqContext> setting) {
    if (m_host == nullptr) return kZqErrInvalidArg;
    ZqFactorySharedPtrT<IObjectFactory> factory;
    void* module = nullptr;
    if (const int rc = m_host->LoadLibraryDirect(nullptr, file, &factory, &module); rc != 0) {
        return rc;
    }
    ZqSharedPtrT<ISharedObject> object;
    if (const int rc = factory->CreateObject(&object); rc != 0) {
        // The factory comes from the library, so it must be released before the library is freed.
        factory = ZqFactorySharedPtrT<IObjectFactory>();
        m_host->FreeComponentLibrary(module);
        return rc;
    }
    m_rules.push_back(Rule{std::move(object), id != nullptr ? id : "", name != nullptr ? name : "",
                           module, std::move(setting)});
    return 0;
}

// Stops at the first failure, leaving later rules uninitialised. An object without the handler
// interface is an error only here; the other events skip it.
int RuleManager::OnInitialized() {
    for (Rule& rule : m_rules) {
        auto* handler = dynamic_cast<IRuleHandler*>(rule.object.Get());
        if (handler == nullptr) return kZqErrWrongKind;
        if (const int rc =
                handler->OnInitialized(rule.name.c_str(), rule.setting.Get(), m_processMode);
            rc != 0) {
            return rc;
        }
    }
    return 0;
}

int RuleManager::OnRunning() {
    for (Rule& rule : m_rules) {
        if (auto* handler = dynamic_cast<IRuleHandler*>(rule.object.Get())) {
            if (const int rc = handler->OnRunning(); rc != 0) return rc;
        }
    }
    return 0;
}

int RuleManager::OnClosing() {
    for (Rule& rule : m_rules) {
        // The result is ignored so that one failing rule does not keep the others from closing.
        if (auto* handler = dynamic_cast<IRuleHandler*>(rule.object.Get())) handler->OnClosing();
    }
    return 0;
}

int RuleManager::OnClosed() {
    std::vector<void*> modules;
    // Closing runs backwards: rules added as A, B, C are told in the order C, B, A, and their
    // libraries are freed in that order once all the objects are gone.
    for (auto rule = m_rules.rbegin(); rule != m_rules.rend(); ++rule) {
        if (auto* handler = dynamic_cast<IRuleHandler*>(rule->object.Get())) {
            handler->OnClosed();
        }
        // Every library is freed, a rule that is not a handler included.
        modules.push_back(rule->module);
    }
    m_rules.clear();  // objects and settings go before their code
    for (void* module : modules) m_host->FreeComponentLibrary(module);
    return 0;
}

void RuleManager::OnLog(int level, const char* module, const char* proc, const char* detail, int,
                        bool) {
    // The host may have given no logger; the line is then dropped.
    if (m_logger.IsNull()) return;
    m_logger->LogFormat(level, "module: [%s] proc:[%s] detail:%s", module ? module : "",
                        proc ? proc : "", detail ? detail : "");
}

}  // namespace qmx::tbx
