#pragma once
// The framework's result codes. Every operation of the framework and of the API
// library returns an int: 0 for success, otherwise one of these codes (or a
// Win32 error number where an operation passes an operating-system error on).

namespace qmx {

// name, code, meaning
#define QMX_RESULT_CODES(X)                                                                      \
    X(kZqErrSystem, 0x89000001u, "an operating-system call failed, or a lock is held elsewhere") \
    X(kZqErrNoWorker, 0x89000002u, "the thread pool started no worker or could not retire one")  \
    X(kZqErrOutOfMemory, 0x89000003u, "out of memory")                                           \
    X(kZqErrNotImplemented, 0x89000004u, "operation not implemented")                            \
    X(kZqErrWrongKind, 0x89000006u, "object is not of the required kind or state")               \
    X(kZqErrLoadLibrary, 0x89000008u, "a component library could not be loaded")                 \
    X(kZqErrNoQueryEntry, 0x89000009u, "the library has no ZqQueryLib entry")                    \
    X(kZqErrComponentConflict, 0x8900000au,                                                      \
      "component name and id are registered with another library file")                          \
    X(kZqErrComponentNotRegistered, 0x8900000bu, "component name not registered")                \
    X(kZqErrInvalidArg, 0x8900000eu, "invalid argument or state")                                \
    X(kZqErrPastEnd, 0x8900000fu, "index past the end")                                          \
    X(kZqErrNotFound, 0x89000010u, "key or item not found")                                      \
    X(kZqErrServiceDispatcher, 0x89000011u, "the service control dispatcher could not start")    \
    X(kZqErrPoolFull, 0x89000013u, "the thread pool's list of pending tasks is full")            \
    X(kZqErrTimerStarted, 0x89000015u, "the timer is already started")                           \
    X(kZqErrBroadcastStarted, 0x89000016u, "the broadcast is already started")                   \
    X(kZqErrPostTimeout, 0x89000017u, "posting to the thread pool timed out")                    \
    X(kZqErrContextKind, 0x8900001au, "a context value is of another kind")                      \
    X(kZqErrComponentIdNotRegistered, 0x8900001bu, "component id not registered for that name")  \
    X(kZqErrLoaderParameter, 0x8900001du, "a loader configuration item lacks a required parameter")

inline constexpr int kZqOk = 0;
#define QMX_DECLARE_RESULT(name, code, text) inline constexpr int name = static_cast<int>(code);
QMX_RESULT_CODES(QMX_DECLARE_RESULT)
#undef QMX_DECLARE_RESULT

// The meaning of a framework code, or null for any other number.
const char* ZqResultText(int code);

}  // namespace qmx
