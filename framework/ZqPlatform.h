#pragma once
// The framework's C platform layer. Every framework object reaches the operating
// system through these zq_* functions, which keep the conventions the objects
// above rely on: results are 0 or a Win32 error number (the numbers below, never
// errno values), waits report 0 signalled, 128 abandoned, 258 timed out or -1
// failed, and time-outs are milliseconds with kZqInfinite for none.
//
// Size-query functions compute a text and return a size; they copy the text only
// when `out` is not null and `capacity` is greater than the returned size.

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/SystemTime.h"

// Win32 error and wait numbers kept by the layer.
#define ZQ_WIN32_CODES(X)              \
    X(kZqErrorFileNotFound, 2)         \
    X(kZqErrorPathNotFound, 3)         \
    X(kZqErrorTooManyOpenFiles, 4)     \
    X(kZqErrorAccessDenied, 5)         \
    X(kZqErrorInvalidHandle, 6)        \
    X(kZqErrorNotEnoughMemory, 8)      \
    X(kZqErrorNoMoreFiles, 18)         \
    X(kZqErrorWriteProtect, 19)        \
    X(kZqErrorGenFailure, 31)          \
    X(kZqErrorCannotMake, 82)          \
    X(kZqErrorInvalidParameter, 87)    \
    X(kZqErrorDiskFull, 112)           \
    X(kZqErrorCallNotImplemented, 120) \
    X(kZqErrorInsufficientBuffer, 122) \
    X(kZqErrorModNotFound, 126)        \
    X(kZqErrorProcNotFound, 127)       \
    X(kZqErrorDirNotEmpty, 145)        \
    X(kZqErrorBusy, 170)               \
    X(kZqErrorAlreadyExists, 183)      \
    X(kZqErrorFilenameTooLong, 206)    \
    X(kZqErrorTooManyPosts, 298)       \
    X(kZqErrorIoDevice, 1117)          \
    X(kZqErrorTimeout, 1460)           \
    X(kZqErrorCantResolveFilename, 1921)

#define ZQ_DECLARE_CODE(name, value) inline constexpr int name = value;
ZQ_WIN32_CODES(ZQ_DECLARE_CODE)
#undef ZQ_DECLARE_CODE

inline constexpr int kZqWaitSignalled = 0;
inline constexpr int kZqWaitAbandoned = 128;
inline constexpr int kZqWaitTimeout = 258;
inline constexpr int kZqWaitFailed = -1;
inline constexpr std::uint32_t kZqInfinite = 0xFFFFFFFFu;

// Working size of path results (the platform's path limit).
inline constexpr std::size_t kZqMaxPath = 4096;

// Thread priority levels of zq_thread_create and zq_thread_set_priority.
inline constexpr int kZqPriorityIdle = 2;
inline constexpr int kZqPriorityLowest = 4;
inline constexpr int kZqPriorityBelowNormal = 8;
inline constexpr int kZqPriorityNormal = 0;
inline constexpr int kZqPriorityAboveNormal = 20;
inline constexpr int kZqPriorityHighest = 24;
inline constexpr int kZqPriorityTimeCritical = 32;

using zq_module = void*;
using zq_file = int;  // a file descriptor; kZqNoFile when none
inline constexpr zq_file kZqNoFile = -1;
using zq_thread_routine = unsigned (*)(void* arg);

struct zq_cs_attr {
    int flag;
};

// A critical section: re-entrant for its owner, and usable with zq_cond_wait
// whatever its recursion depth.
struct zq_cs {
    pthread_mutex_t mutex;
    std::atomic<unsigned> owner;  // thread id of the holder, 0 when free
    int recursion;
};

struct zq_cond {
    pthread_cond_t cond;
};

struct zq_srw {
    pthread_rwlock_t lock;
};

struct zq_event;   // made by zq_event_create
struct zq_sem;     // made by zq_sem_create
struct zq_thread;  // made by zq_thread_create

// Atomics (full barrier).
std::int32_t zq_atomic_increment(std::int32_t* value);
std::int32_t zq_atomic_decrement(std::int32_t* value);
std::int32_t zq_atomic_compare_exchange(std::int32_t* value, std::int32_t exchange,
                                        std::int32_t comparand);
std::int64_t zq_atomic_increment64(std::int64_t* value);
std::int64_t zq_atomic_decrement64(std::int64_t* value);

// Modules and process. A library file "X.dll" is looked for as "libX.so".
zq_module zq_load_library(const char* path);
void* zq_get_proc_address(zq_module module, const char* name);
bool zq_free_library(zq_module module);
int zq_get_last_error();
void zq_set_last_error();
int zq_get_process_id();
std::size_t zq_get_computer_name(char* out, std::size_t capacity);

// Texts, paths and file-system queries.
std::size_t zq_get_module_folder(char* out, std::size_t capacity);
std::size_t zq_get_module_path(char* out, std::size_t capacity);
std::size_t zq_get_file_name(const char* path, char* out, std::size_t capacity, bool withExtension);
std::size_t zq_get_file_extension(const char* path, char* out, std::size_t capacity);
std::size_t zq_get_parent_folder(const char* path, char* out, std::size_t capacity);
std::size_t zq_path_join(const char* folder, const char* name, char* out, std::size_t capacity);
std::size_t zq_path_to_slashes(const char* path, char* out, std::size_t capacity);
std::size_t zq_get_temp_folder(char* out, std::size_t capacity);
std::size_t zq_ansi_to_utf8(const char* text, char* out, std::size_t capacity);
std::size_t zq_format_time(const ::vexa::platform::SYSTEMTIME* time, char* out,
                           std::size_t capacity, bool withMilliseconds);
bool zq_path_exists(const char* pathOrPattern);
bool zq_is_directory(const char* path);
std::int64_t zq_file_size(const char* path);
int zq_create_all_dirs(const char* path);
// Symbolic links inside the tree are removed, never followed.
int zq_remove_all_dirs(const char* path);

// Strings, numbers and memory.
bool zq_strcpy_s(char* out, std::size_t capacity, const char* text);
std::size_t zq_strlen(const char* text);
int zq_stricmp(const char* a, const char* b);
void* zq_memset(void* out, int value, std::size_t count);
int zq_memcpy_s(void* out, std::size_t outSize, const void* source, std::size_t count);
bool zq_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool zq_snprintf(char* out, std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool zq_vsnprintf(char* out, std::size_t capacity, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// Base-10 conversions with the C library's rules at 32 and 64 bits: the value is
// always written (clamped when out of range); true when the whole text was used.
bool zq_parse_int(const char* text, std::int32_t* out);
bool zq_parse_int64(const char* text, std::int64_t* out);
bool zq_parse_uint(const char* text, std::uint32_t* out);
bool zq_parse_uint64(const char* text, std::uint64_t* out);
bool zq_parse_double(const char* text, double* out);
int zq_count_bits(std::uint32_t value);

// Time (through the injectable clock).
void zq_local_time(::vexa::platform::SYSTEMTIME* out);
void zq_system_time(::vexa::platform::SYSTEMTIME* out);
bool zq_elapsed_ms(const ::vexa::platform::SYSTEMTIME* a, const ::vexa::platform::SYSTEMTIME* b,
                   std::uint64_t* out);

// Files.
int zq_file_open(const char* path, bool create, bool read, bool write, zq_file* out);
bool zq_file_close(zq_file file);
bool zq_file_seek_begin(zq_file file);
bool zq_file_seek_end(zq_file file);
std::uint32_t zq_file_read(zq_file file, void* buffer, std::uint32_t count);
std::uint32_t zq_file_write(zq_file file, const void* buffer, std::uint32_t count);
bool zq_file_flush(zq_file file);

// Critical sections.
int zq_cs_attr_init(zq_cs_attr* attr, int flag);
int zq_cs_attr_destroy(zq_cs_attr* attr);
int zq_cs_init(zq_cs* cs, const zq_cs_attr* attr);
int zq_cs_enter(zq_cs* cs);
int zq_cs_try_enter(zq_cs* cs);
int zq_cs_leave(zq_cs* cs);
int zq_cs_delete(zq_cs* cs);

// Events.
int zq_event_create(bool manualReset, bool initiallySet, zq_event** out);
void zq_event_destroy(zq_event* event);
int zq_event_set(zq_event* event);
int zq_event_reset(zq_event* event);
int zq_event_wait(zq_event* event, std::uint32_t timeoutMs, int* waitCode);

// Condition variables, used with a held critical section.
int zq_cond_init(zq_cond* cond);
void zq_cond_destroy(zq_cond* cond);
int zq_cond_signal(zq_cond* cond);
int zq_cond_broadcast(zq_cond* cond);
int zq_cond_wait(zq_cond* cond, zq_cs* cs, std::uint32_t timeoutMs, int* waitCode);

// Threads. A priority that cannot be applied does not stop a thread; there is
// no terminating from outside (zq_thread_terminate answers 120): stop and join.
int zq_thread_create(zq_thread** out, std::size_t stackSize, int priority,
                     zq_thread_routine routine, void* arg, unsigned* threadId);
int zq_thread_join(zq_thread* thread);
int zq_thread_set_priority(zq_thread* thread, int priority);
unsigned zq_thread_self();
int zq_thread_terminate(zq_thread* thread);
void zq_sleep(std::uint32_t milliseconds);

// Reader-writer locks (not re-entrant).
int zq_srw_init(zq_srw* lock);
int zq_srw_destroy(zq_srw* lock);
int zq_srw_lock_shared(zq_srw* lock);
int zq_srw_lock_exclusive(zq_srw* lock);
int zq_srw_unlock_shared(zq_srw* lock);
int zq_srw_unlock_exclusive(zq_srw* lock);

// Semaphores: initial and maximum count are both `count`; a release above the
// maximum changes nothing and answers 298.
int zq_sem_create(zq_sem** cell, int count);
int zq_sem_close(zq_sem** cell);
int zq_sem_wait(zq_sem** cell, std::uint32_t timeoutMs, int* waitCode);
int zq_sem_release(zq_sem** cell);

// Processors.
bool zq_get_system_info(int* logicalProcessors, int* processorCores);
bool zq_logical_processor_count(int* logicalProcessors, int* processorCores);
