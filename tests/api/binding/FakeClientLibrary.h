#pragma once
// The control side of the fake client library (libVEXAClientFake.so): it exports the 108 names
// the API library binds, each answering what the test scripted and logging its call. Bind these
// with dlsym from the loaded fake.

extern "C" {
// The answer of export `name` from now on, as UTF-8 text; for a number or flag result the text
// is parsed ("7", "1.5", "true"/"1"). A null `answer` makes a text export return a null BSTR.
// Unscripted exports answer the empty text, 0 or false.
using FakeClientScriptFn = void (*)(const char* name, const char* answer);
// Export `name` plays a gateway that never answers: it returns the empty text (0, false) and
// VEXAClientLastCallAnswered, which the fake exports, is false on the calling thread until its
// next call; scripting an answer for `name` ends it.
using FakeClientSilentFn = void (*)(const char* name);
// Forgets the answers, the silent exports and the call log.
using FakeClientResetFn = void (*)();
// The calls so far, one line each: "Name(arg1|arg2|...)", numbers as %d / %f, pointers as
// "ptr"; the text stays valid until the next call into the fake.
using FakeClientCallLogFn = const char* (*)();
// Runs `hook(context)` on the calling thread each time export `name` is called, after the call is
// logged and before it answers (an export that waits while something happens meanwhile); a null
// `hook` removes it. FakeClientReset removes every hook.
using FakeClientHookFn = void (*)(const char* name, void (*hook)(void* context), void* context);
}
