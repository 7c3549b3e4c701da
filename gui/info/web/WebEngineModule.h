#pragma once
#include <string>

// Qt WebEngine lives in a module of its own (libVEXAWeb.so beside the program), loaded the first
// time a page asks for a browser: linked into the program, it made every start map and relocate
// the engine and set up its OpenGL context before the login dialog could show.
namespace dorvane::vexa::frontend {

class BrowserEngine;

// The module's file name, beside the program.
inline constexpr char kWebEngineModule[] = "libVEXAWeb.so";
// The module's one entry: its engine, with the pages' log lines handed to `log`.
inline constexpr char kWebEngineEntry[] = "VEXAWebEngineEntry";
using WebEngineLog = void (*)(const std::wstring& function, const std::wstring& text);
using WebEngineEntry = BrowserEngine* (*)(WebEngineLog log);

// An engine that loads the module at its first page (after making the global OpenGL context
// Qt WebEngine's views share, which it makes itself only when loaded before the application)
// and hands every page to the module's engine; without the module, no page gets a browser (and a
// log line says why).
BrowserEngine& ModuleWebEngine();

}  // namespace dorvane::vexa::frontend
