// A component whose entry refuses.
#include "framework/ZqResult.h"
#include "tests/framework/TestComponentCommon.h"

ZQ_TEST_COMPONENT_NOTES("failentry")

extern "C" __attribute__((visibility("default"))) int ZqQueryLib(qmx::ISharedObject*,
                                                                 qmx::IObjectFactory**) {
    // Noted before refusing, so the test program can tell that the entry was reached.
    qmx::test::Note("failentry", "entry");
    return qmx::kZqErrWrongKind;
}
