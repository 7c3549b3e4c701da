#pragma once
// Shared by the loader tests and the rule libraries they load. A rule reports
// each event to the test program as "<tag>.<event>"; its setting context may
// hold "init" and "run": the results of OnInitialized and OnRunning.

extern "C" {
typedef void (*ZqTestRuleNoteFn)(const char* event);
}
#define ZQ_TEST_RULE_NOTE_NAME "ZqTestRuleNote"
