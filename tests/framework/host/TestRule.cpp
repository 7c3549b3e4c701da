// A rule library for the loader tests. Built three ways: a rule handler, a
// factory whose CreateObject fails (ZQ_TEST_RULE_FACTORY_FAILS) and an object
// that is not a rule handler (ZQ_TEST_RULE_NOT_HANDLER).
#include <dlfcn.h>

#include <string>

#include "framework/IZqString.h"
#include "framework/ZqResult.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/IRuleHandler.h"
#include "framework/host/IZqContext.h"
#include "tests/framework/host/TestRule.h"

namespace {

// Looks the reporter up by name in the running process at each call, so the library has no
// link-time dependency on the test program. If no such symbol is visible, dlsym gives null and the
// event is dropped.
void Note(const std::string& what) {
    auto note = reinterpret_cast<ZqTestRuleNoteFn>(dlsym(RTLD_DEFAULT, ZQ_TEST_RULE_NOTE_NAME));
    if (note != nullptr) note(what.c_str());
}

// The result of GetInt is ignored: value starts at 0, so a null context, or a key for which GetInt
// writes nothing, reads as 0.
int IntSetting(qmx::IZqContext* setting, const char* key) {
    std::int32_t value = 0;
    if (setting != nullptr) setting->GetInt(key, &value);
    return value;
}

// The order of the tests matters: a null context must be ruled out before GetString, and a null
// string before CStr. The text is copied into the returned std::string before the shared pointer
// lets go of it.
std::string TextSetting(qmx::IZqContext* setting, const char* key) {
    qmx::ZqSharedPtrT<qmx::IZqString> text;
    if (setting == nullptr || setting->GetString(key, &text) != 0 || text.IsNull()) return "?";
    return text->CStr();
}

class Rule : public qmx::ZqSharedObjectImplT<qmx::ISharedObject>, public qmx::tbx::IRuleHandler {
public:
    int OnInitialized(const char* name, qmx::IZqContext* setting, bool processMode) override {
        m_tag = TextSetting(setting, "tag");
        m_run = IntSetting(setting, "run");
        // Read before the event is noted but returned after it, so a failing set-up is reported
        // too. With tag "a", init 5, name "r" and processMode false, the test sees
        // "a.OnInitialized name=r service" and the caller gets 5.
        const int result = IntSetting(setting, "init");
        Note(m_tag + ".OnInitialized name=" + name + (processMode ? " process" : " service"));
        return result;
    }
    int Reserved(void*) override { return 0; }
    int OnRunning() override {
        Note(m_tag + ".OnRunning");
        return m_run;
    }
    int OnClosing() override {
        Note(m_tag + ".OnClosing");
        return 0;
    }
    int OnClosed() override {
        Note(m_tag + ".OnClosed");
        return 0;
    }

private:
    // Same fallback as in TextSetting, so an event that comes before OnInitialized is reported as
    // "?.OnRunning" and the like.
    std::string m_tag = "?";
    int m_run = 0;
};

// Has no IRuleHandler base, so creation can succeed while the object is of no use as a rule.
class Plain : public qmx::ZqSharedObjectImplT<qmx::ISharedObject> {};

class Factory : public qmx::ZqSharedObjectImplT<qmx::IObjectFactory> {
public:
    int CreateObject(qmx::ISharedObject** out) override {
#if defined(ZQ_TEST_RULE_FACTORY_FAILS)
        (void)out;
        return qmx::kZqErrNotImplemented;
#elif defined(ZQ_TEST_RULE_NOT_HANDLER)
        return qmx::ZqCreateObject<Plain>(out);
#else
        return qmx::ZqCreateObject<Rule>(out);
#endif
    }
};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up as plain text, and default visibility
// keeps it exported even in a build that hides symbols. The build variants differ in
// Factory::CreateObject, not here.
extern "C" __attribute__((visibility("default"))) int ZqQueryLib(qmx::ISharedObject*,
                                                                 qmx::IObjectFactory** out) {
    return qmx::ZqCreateObject<Factory>(out);
}
