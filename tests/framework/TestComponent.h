#pragma once
// Shared by the foundation tests and the component libraries they load.

#include "framework/ISharedObject.h"

namespace qmx::test {

// The factory the good test component hands out.
class QMX_INTERFACE ITestFactory : public IObjectFactory {
public:
    // The text the component made through its host's foundation.
    virtual const char* Greeting() = 0;

protected:
    ~ITestFactory() = default;
};

}  // namespace qmx::test

// The test program records what the components report: "<library>.load",
// "<library>.unload", "<library>.entry".
extern "C" {
typedef void (*ZqTestNoteFn)(const char* event);
}
#define ZQ_TEST_NOTE_NAME "ZqTestNote"
