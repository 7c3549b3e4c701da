#pragma once
// The exported C functions of libVEXAClient.so, declared from the export catalogue. A host that
// binds them at run time takes their types from here (decltype(&::GetAcct)). Texts go in as
// UTF-8; text results are BSTRs the caller frees with SysFreeString. Nothing but the result
// reports a failure: no exception leaves an export.

#include <cstdint>

#include "client/protocol/RequestCatalogue.h"
#include "client/session/NetworkEvent.h"
#include "platform/Bstr.h"

#define VEXA_CLIENT_API __attribute__((visibility("default")))

// The C type of each result form.
#define VEXA_RESULT_TYPE_Text vexa::platform::BSTR
#define VEXA_RESULT_TYPE_Utf8Text vexa::platform::BSTR
#define VEXA_RESULT_TYPE_TextOrNull vexa::platform::BSTR
#define VEXA_RESULT_TYPE_FixedText vexa::platform::BSTR
#define VEXA_RESULT_TYPE_Integer int
#define VEXA_RESULT_TYPE_Number double
#define VEXA_RESULT_TYPE_Flag bool
#define VEXA_RESULT_TYPE_FlagOrOne bool
#define VEXA_RESULT_TYPE_Boolean bool
#define VEXA_RESULT_TYPE_NoResult void

extern "C" {

// The connection exports.
VEXA_CLIENT_API bool Init(const char* address);
VEXA_CLIENT_API bool InitWithEvent(const char* address,
                                   dorvane::vexa::network::NetworkEvent* events);
VEXA_CLIENT_API void CClose();
VEXA_CLIENT_API void SetMainFrmHWND(void* window);
VEXA_CLIENT_API vexa::platform::BSTR ConnectToServer(const char* address);
VEXA_CLIENT_API bool ReConnectToServer();
VEXA_CLIENT_API bool CheckNetwork();
VEXA_CLIENT_API vexa::platform::BSTR GetConnectAddress();
VEXA_CLIENT_API vexa::platform::BSTR GetWDSIP(int a1, int a2);

// Every export that sends a request.
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    VEXA_CLIENT_API VEXA_RESULT_TYPE_##result name(VEXA_EXPORT_PARAMS(args));
#include "client/protocol/RequestCatalogue.def"

// Not part of the gateway interface. The host's way of posting the window-message notices.
VEXA_CLIENT_API void VEXAClientSetPostMessage(VEXAPostMessageFn post);
// Not part of the gateway interface. Whether the calling thread's last export that waits for an
// answer got one: its empty text is the gateway's own answer (an empty list), not a time-out,
// a lost link or a request that could not be sent.
VEXA_CLIENT_API bool VEXAClientLastCallAnswered();
#ifdef VEXA_CLIENT_TEST_BUILD
// Only in the test build of the library (libVEXAClientTest.so), never in the shipped one: the
// limit of one blocking wait in rounds of 1 ms and the heartbeat period in ms; 0 or less
// restores the default (30000 rounds, 25000 ms).
VEXA_CLIENT_API void VEXAClientSetTestLimits(int waitRounds, int heartbeatPeriodMs);
#endif

}  // extern "C"
