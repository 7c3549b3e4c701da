// A component whose entry hands out a factory made with its host's help.
#include <string>

#include "framework/IFoundation.h"
#include "framework/IZqString.h"
#include "framework/ZqResult.h"
#include "framework/ZqSharedPtr.h"
#include "tests/framework/TestComponentCommon.h"

ZQ_TEST_COMPONENT_NOTES("good")

namespace {

class TestFactory : public qmx::ZqSharedObjectImplT<qmx::test::ITestFactory> {
public:
    // Keeps its own copy, because the string built in ZqQueryLib is released when that function
    // returns. The pointer from Greeting is valid only while the factory lives.
    explicit TestFactory(std::string greeting) : m_greeting(std::move(greeting)) {}
    int CreateObject(qmx::ISharedObject**) override { return qmx::kZqErrNotImplemented; }
    const char* Greeting() override { return m_greeting.c_str(); }

private:
    std::string m_greeting;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int ZqQueryLib(qmx::ISharedObject* host,
                                                                 qmx::IObjectFactory** out) {
    qmx::test::Note("good", "entry");
    // The cast gives null both for a null host and for one of another kind, so both are refused.
    auto* foundation = dynamic_cast<qmx::tbx::IFoundation*>(host);
    if (foundation == nullptr) return qmx::kZqErrWrongKind;
    qmx::ZqSharedPtrT<qmx::IZqString> text;
    // A failure is passed on unchanged, and out is left unwritten.
    if (const int rc = foundation->CreateZqString("hello from ", 0, &text); rc != 0) return rc;
    text->Append("the component", 0);
    return qmx::ZqCreateObject<TestFactory>(out, text->CStr());
}
