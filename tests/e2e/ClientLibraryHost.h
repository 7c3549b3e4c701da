#pragma once
// The host's side of the end-to-end cases: libVEXAClient.so loaded once per process and bound
// by name, the gateway simulator with the requests it recorded, and the client log the library
// writes beside the test program.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/foundation/ZqDynamicLib.h"
#include "client/foundation/ZqPath.h"
#include "tools/gatewaysim/GatewaySim.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

inline constexpr auto kLimit = 5s;

// The test build of the library, loaded once per process from the folder above the test program,
// with a "log" folder beside the test program made first so that the library's client log is
// written, and a settings file of its own (VEXA_CONFIG_HOME) that the cases may rewrite; the
// library reads it at every Init.
class Library {
public:
    static Library& Get() {
        static Library library;
        return library;
    }

    void* Symbol(const char* name) const { return m_library.GetSymbol(name); }
    template <typename F>
    F* Bind(const char* name) const {
        return reinterpret_cast<F*>(Symbol(name));
    }
    bool IsLoaded() const { return m_library.IsLoaded(); }
    fs::path Dir() const { return m_dir; }
    fs::path LogPath() const { return m_dir / "log" / "VEXAClient.log"; }
    // Replaces the settings file with `text`.
    void WriteSettings(const std::string& text) const {
        std::ofstream out(m_dir / "config" / "VEXA.ini", std::ios::trunc);
        out << text;
    }

private:
    Library() : m_dir(ZqL::ZqGetProgramDir()) {
        fs::create_directories(m_dir / "log");
        fs::create_directories(m_dir / "config");
        WriteSettings("");
        ::setenv("VEXA_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        m_library.Load((m_dir / ".." / "libVEXAClientTest.so").c_str());
    }

    fs::path m_dir;
    ZqL::ZqDynamicLib m_library;
};

// A member bound to the export of its name, typed from the export's declaration.
#define VEXA_BIND(name) decltype(&::name) name = e2e::Library::Get().Bind<decltype(::name)>(#name)

// The simulator with the requests it recorded, one JSON object each.
class Gateway {
public:
    explicit Gateway(std::string account) : m_account(std::move(account)) {}

    // `tlsPemFile`: links run TLS with this certificate chain and key.
    bool Start(const std::vector<std::string>& script, const std::string& tlsPemFile = "") {
        vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = (Library::Get().Dir() / "VEXAServerProtocol.mdl").string();
        options.account = m_account;
        options.tlsPemFile = tlsPemFile;
        std::string error;
        for (const std::string& line : script) {
            if (!options.script.AddLine(line, &error)) {
                ADD_FAILURE() << line << ": " << error;
                return false;
            }
        }
        options.record = [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(json::parse(line));
            m_changed.notify_all();
        };
        if (!m_sim.Start(std::move(options), &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return true;
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_sim.Port()); }

    std::vector<json> Records() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records.size();
    }
    // Record n (from 0) once it is there; null after the time limit.
    json Await(std::size_t n) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, kLimit, [&] { return m_records.size() > n; });
        return m_records.size() > n ? m_records[n] : json();
    }
    std::vector<json> WithTag(int tag) {
        std::vector<json> found;
        for (const json& r : Records()) {
            if (r["tag"] == tag) found.push_back(r);
        }
        return found;
    }
    // The last request with `tag`, once there are `n` of them; null after the time limit.
    json Last(int tag, std::size_t n = 1) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait_for(guard, kLimit, [&] {
                std::size_t seen = 0;
                for (const json& r : m_records) seen += r["tag"] == tag ? 1 : 0;
                return seen >= n;
            });
        }
        std::vector<json> found = WithTag(tag);
        return found.size() >= n ? found.back() : json();
    }

    // The client may see its link open before the simulator has seen its side of it.
    int DropLinks() {
        WaitForOpenLinks();
        return m_sim.DropLinks();
    }
    int Push(std::int32_t tag, const std::string& text) {
        WaitForOpenLinks();
        return m_sim.Push(tag, text);
    }
    // The gateway down (its links closed, connections refused) and back on the same port.
    bool Refuse() {
        WaitForOpenLinks();
        return m_sim.Refuse();
    }
    bool Accept() {
        std::string error;
        const bool listening = m_sim.Accept(&error);
        EXPECT_TRUE(listening) << error;
        return listening;
    }
    // What the next logins get (vexa::gatewaysim::GatewaySim::SetLoginRule).
    bool LoginRule(vexa::gatewaysim::GatewaySim::LoginRule rule, int count,
                   const std::string& text = {}) {
        return m_sim.SetLoginRule(rule, count, text);
    }
    // True once no link is open (the simulator sees a close on its own thread). The simulator
    // gives no notice of its links opening or closing, so these poll for a bounded time.
    bool NoOpenLinks() {
        const auto deadline = Clock::now() + kLimit;
        while (m_sim.OpenLinks() != 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        return m_sim.OpenLinks() == 0;
    }

private:
    void WaitForOpenLinks() {
        const auto deadline = Clock::now() + kLimit;
        while (m_sim.OpenLinks() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    }

    std::string m_account;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<json> m_records;
    // Last, so it is destroyed first: its IO thread records into the members above until it stops.
    vexa::gatewaysim::GatewaySim m_sim;
};

// The library's client log from the point where Mark was last called.
class ClientLogTail {
public:
    void Mark() {
        std::error_code ignored;
        const fs::path log = Library::Get().LogPath();
        m_start = fs::exists(log) ? static_cast<std::size_t>(fs::file_size(log, ignored)) : 0;
    }
    std::string Text() const {
        std::ifstream in(Library::Get().LogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }

private:
    std::size_t m_start = 0;
};

}  // namespace e2e
