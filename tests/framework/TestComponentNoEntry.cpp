// A library without the query entry.
#include "tests/framework/TestComponentCommon.h"

ZQ_TEST_COMPONENT_NOTES("noentry")

extern "C" __attribute__((visibility("default"))) int ZqSomethingElse() {
    return 0;
}
