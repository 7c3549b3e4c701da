// The loader: builds a framework application from its configuration.
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "framework/ConsoleLogger.h"
#include "framework/ILogger.h"
#include "framework/IZqList.h"
#include "framework/IZqString.h"
#include "framework/ZqPlatform.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/AppTemplate.h"
#include "framework/host/ILoader.h"
#include "framework/host/RuleManager.h"
#include "framework/host/ZqHostObjects.h"

namespace qmx::tbx {

namespace {

// A library named in the configuration is a plain file name in the program's
// folder: no separator, no "..", no control character.
bool IsPlainFileName(const std::string& name) {
    // The search for ".." refuses the two dots anywhere, so "a..b" fails as well as "..". An empty
    // name fails here too, which is how a rule or dependence whose library names are both empty
    // gets refused.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    // Reading each byte as unsigned keeps the bytes of non-ASCII letters at 0x80 and above; as
    // signed values they would be negative and fail the c < 0x20 test.
    for (const unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Gives no text both when the getter fails and when the key holds another kind of value, because
// the getter then answers 0 and leaves the pointer null. The result is a copy, so it outlives the
// context's string.
std::optional<std::string> ReadText(IZqContext* context, const char* key) {
    ZqSharedPtrT<IZqString> text;
    if (context->GetString(key, &text) != 0 || text.IsNull()) return std::nullopt;
    return std::string(text->CStr());
}

// For the %s arguments of log lines and for AppendRule. The pointer refers into the optional's own
// string, so the optional must outlive its use.
const char* Or(const std::optional<std::string>& text) {
    return text ? text->c_str() : "";
}

// The library file on this platform: "so_name" when given, else "dll_name".
std::string LibraryFile(const std::optional<std::string>& dllName,
                        const std::optional<std::string>& soName) {
    // An empty "so_name" counts as missing: "" with "a.dll" gives "a.dll". With neither name the
    // result is empty, which IsPlainFileName refuses.
    if (soName && !soName->empty()) return *soName;
    return dllName ? *dllName : std::string();
}

// Initialize must succeed before Execute or Close can do anything useful: it registers the
// dependences, loads the rules into the rule manager and then makes the template that Execute
// starts and Close closes. AppendRule needs only the rule manager, so it can add further rules
// once Initialize has made one.
class LoaderImpl : public ZqSharedObjectImplT<ILoader> {
public:
    // The host must not be null, as it is called at once. If it yields no logger a ConsoleLogger
    // takes its place; should that fail too, m_logger stays null and Initialize refuses to run.
    explicit LoaderImpl(IFoundation* host) : m_host(host) {
        if (m_host->CreateLogger("pfx", &m_logger) != 0 || m_logger.IsNull()) {
            ZqCreateObject<ConsoleLogger>(static_cast<exl::ILogger**>(&m_logger));
        }
    }

    // The template received a bare pointer to the rule manager, so it is released while that
    // object still exists. Releasing the rule manager then drops the rules and their libraries,
    // for which it still needs the host.
    ~LoaderImpl() override {
        if (m_logger) m_logger->Debug("loader release");
        m_logger = ZqSharedPtrT<exl::ILogger>();
        m_template.reset();
        m_ruleManager.reset();
    }

    // Works once per loader. The rule manager is set before the loading steps, so even a failed
    // attempt makes a second call answer kZqErrInvalidArg. A delay of -1 converted to unsigned
    // arrives as 4294967295 and is refused; 2147483647 is the largest value accepted.
    int Initialize(bool processMode, std::uint32_t delay, bool debugBoot, int reserved,
                   const char* serviceName, IZqContext* configuration) override {
        if (m_ruleManager || configuration == nullptr || m_logger.IsNull()) {
            return kZqErrInvalidArg;
        }
        // A negative delay handed on as unsigned would wait for decades.
        if (delay > 0x7FFFFFFFu) return kZqErrInvalidArg;
        m_ruleManager = std::make_shared<RuleManager>(processMode, reserved, m_host);

        // The version is only logged: a missing one gives a warning and loading goes on.
        std::int32_t version = 0;
        if (const int rc = configuration->GetInt("version", &version); rc != 0) {
            m_logger->WarnF("unknown version. ret: %x", static_cast<unsigned>(rc));
        } else {
            m_logger->InfoF("configure version: %d", version);
        }
        // Dependences come first because LoadRules loads each rule's library and runs its factory
        // at once; by then every listed component has been registered.
        if (const int rc = LoadDependences(configuration); rc != 0) return rc;
        m_logger->Debug("backend service is not implemented");
        if (const int rc = LoadRules(configuration); rc != 0) return rc;
        m_logger->Info("init backend");

        IAppTemplate* made = nullptr;
        // A true result means success here, unlike the surrounding calls, where 0 does. The shared
        // pointer then takes over the raw template.
        if (CreateAppTemplate(serviceName != nullptr ? serviceName : "", reserved, processMode,
                              delay, debugBoot, m_ruleManager.get(), &made)) {
            m_template.reset(made);
        }
        return 0;
    }

    // Without a template, because Initialize has not run or did not get that far, the answer is
    // kZqErrInvalidArg; Close does the same.
    int Execute() override {
        const int rc = m_template ? m_template->Start() : kZqErrInvalidArg;
        m_logger->InfoF("loader execute. ret:%x", static_cast<unsigned>(rc));
        return rc;
    }

    // LoadRules passes through here as well, so the file name check covers configured rules and
    // those added by a direct call. The null tests are needed because a std::string must not be
    // built from a null pointer.
    int AppendRule(const char* id, const char* name, const char* dllName, const char* soName,
                   IZqContext* setting) override {
        if (!m_ruleManager) return kZqErrInvalidArg;
        const std::optional<std::string> dll =
            dllName != nullptr ? std::optional<std::string>(dllName) : std::nullopt;
        const std::optional<std::string> so =
            soName != nullptr ? std::optional<std::string>(soName) : std::nullopt;
        const std::string file = LibraryFile(dll, so);
        if (!IsPlainFileName(file)) return kZqErrLoadLibrary;
        return m_ruleManager->AddRule(id, name, file.c_str(), ZqSharedPtrT<IZqContext>(setting));
    }

    int Close() override {
        const int rc = m_template ? m_template->Close() : kZqErrInvalidArg;
        m_logger->InfoF("loader close. ret:%x", static_cast<unsigned>(rc));
        return rc;
    }

private:
    // The list under key; a key holding no list counts as missing.
    static int GetList(IZqContext* configuration, const char* key, IZqList** out) {
        ZqSharedPtrT<IZqList> list;
        if (const int rc = configuration->GetList(key, &list); rc != 0) return rc;
        // GetList on the context answers 0 for a value of another kind, so only the null pointer
        // shows that no list was found.
        if (list.IsNull()) return kZqErrNotFound;
        return list.CopyTo(out);
    }

    // Reads the item at the list's own cursor and cross-casts it to a context. An item of any
    // other kind, or a null one, ends as kZqErrContextKind.
    static int Current(IZqList* list, IZqContext** out) {
        ZqSharedPtrT<ISharedObject> item;
        if (const int rc = list->GetCurrent(&item); rc != 0) return rc;
        ZqSharedPtrT<IZqContext> context(dynamic_cast<IZqContext*>(item.Get()));
        if (context.IsNull()) return kZqErrContextKind;
        return context.CopyTo(out);
    }

    // The "dependences" list must exist, though it may be empty. The first bad item ends the
    // loading, and components registered before it are not withdrawn here.
    int LoadDependences(IZqContext* configuration) {
        m_logger->Info("Load Dependence");
        ZqSharedPtrT<IZqList> list;
        if (const int rc = GetList(configuration, "dependences", &list); rc != 0) {
            m_logger->WarnF("Dependence query failed. ret:%x", static_cast<unsigned>(rc));
            return rc;
        }
        // The position is kept in the list, not in this loop, so it has to be reset first; index
        // serves only the log lines.
        list->MoveFirst();
        for (int index = 0; !list->IsEnd(); ++index, list->MoveNext()) {
            m_logger->DebugF("Dependence try to get [%d] ", index);
            ZqSharedPtrT<IZqContext> item;
            if (const int rc = Current(list.Get(), &item); rc != 0) {
                m_logger->WarnF("Dependence get [%d] failed. ret:%x", index,
                                static_cast<unsigned>(rc));
                return rc;
            }
            const auto id = ReadText(item.Get(), "id");
            const auto ver = ReadText(item.Get(), "ver");
            const auto dll = ReadText(item.Get(), "dll_name");
            const auto so = ReadText(item.Get(), "so_name");
            // This tests presence, not content: an item with an empty "dll_name" and no "so_name"
            // passes here and fails at the file name check below.
            if (!id || (!dll && !so)) {
                m_logger->WarnF(
                    "Dependence [%d] param missing. id:[%s],dll_name:[%s],so_name:[%s] ", index,
                    Or(id), Or(dll), Or(so));
                return kZqErrLoaderParameter;
            }
            // Without a "ver" the number handed to RegisterComponent is 0.
            std::int32_t componentId = 0;
            if (ver) zq_parse_int(ver->c_str(), &componentId);
            const std::string file = LibraryFile(dll, so);
            // A name that is not a plain file name never reaches the foundation; it gets the same
            // error code as in AppendRule.
            const int rc =
                IsPlainFileName(file)
                    ? m_host->RegisterComponent(id->c_str(), componentId, file.c_str(), nullptr)
                    : kZqErrLoadLibrary;
            if (rc != 0) {
                m_logger->WarnF(
                    "Dependence [%d] item can not register. id:[%s],dll_name:[%s],so_name:[%s] "
                    "ret:%x",
                    index, Or(id), Or(dll), Or(so), static_cast<unsigned>(rc));
                return rc;
            }
        }
        return 0;
    }

    // Follows the pattern of LoadDependences, but each item also needs a "setting" context. The
    // order of the list becomes the order in which the rule manager initialises the rules.
    int LoadRules(IZqContext* configuration) {
        m_logger->Info("Load rule");
        ZqSharedPtrT<IZqList> list;
        if (const int rc = GetList(configuration, "rules", &list); rc != 0) {
            m_logger->WarnF("loader rule query failed. ret:%x", static_cast<unsigned>(rc));
            return rc;
        }
        list->MoveFirst();
        for (int index = 0; !list->IsEnd(); ++index, list->MoveNext()) {
            m_logger->DebugF("loader rule try to get [%d] ", index);
            ZqSharedPtrT<IZqContext> item;
            if (const int rc = Current(list.Get(), &item); rc != 0) {
                m_logger->WarnF("loader rule get [%d] failed. ret:%x", index,
                                static_cast<unsigned>(rc));
                return rc;
            }
            const auto id = ReadText(item.Get(), "id");
            const auto name = ReadText(item.Get(), "name");
            const auto dll = ReadText(item.Get(), "dll_name");
            const auto so = ReadText(item.Get(), "so_name");
            ZqSharedPtrT<IZqContext> setting;
            // The result can be ignored: a failure and a value of another kind both leave setting
            // null, which is tested below, after the check of the names.
            item->GetContext("setting", &setting);
            if (!id || (!dll && !so)) {
                m_logger->WarnF("rule [%d] param missing. id:[%s],dll_name:[%s],so_name:[%s] ",
                                index, Or(id), Or(dll), Or(so));
                return kZqErrLoaderParameter;
            }
            if (setting.IsNull()) {
                m_logger->WarnF("rule [%d] setting missing. id:[%s]", index, Or(id));
                return kZqErrLoaderParameter;
            }
            // A missing "name" or "dll_name" goes on as empty text and a missing "so_name" as
            // null; LibraryFile treats empty and absent alike, so "dll_name" is used whenever
            // "so_name" gives nothing.
            if (const int rc = AppendRule(Or(id), Or(name), Or(dll), so ? so->c_str() : nullptr,
                                          setting.Get());
                rc != 0) {
                m_logger->WarnF(
                    "rule [%d] item can not append. id:[%s],dll_name:[%s],so_name:[%s] ret:%x",
                    index, Or(id), Or(dll), Or(so), static_cast<unsigned>(rc));
                return rc;
            }
        }
        return 0;
    }

    // A plain pointer without a reference: the host has to outlive the loader, whose rule manager
    // calls it to free the libraries.
    IFoundation* const m_host;
    std::shared_ptr<RuleManager> m_ruleManager;
    std::shared_ptr<IAppTemplate> m_template;
    ZqSharedPtrT<exl::ILogger> m_logger;
};

}  // namespace

// The null test must come before the construction, since the constructor calls the host without
// checking it.
int CreateLoaderObject(IFoundation* host, ILoader** out) {
    if (host == nullptr) return kZqErrInvalidArg;
    return ZqCreateObject<LoaderImpl>(out, host);
}

}  // namespace qmx::tbx
