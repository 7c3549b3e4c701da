// Start-up as a trader meets it: the real VEXA on a virtual display of the run's own (Xvfb),
// against the demo's peers (gateway simulator and private mosquitto), beside the smallest Qt
// Widgets program showing a dialog of the login dialog's size (startup_floor), in the same run.
//
// - exec to the login dialog painted, beside exec to the floor's dialog painted;
// - the message window's "OK" (Return, through XTest) to the main window painted, beside its
//   floor: the gateway round trips of that step (the requests the simulator recorded in it,
//   made again as bare exported calls of the client library on a link of the bench's own), and
//   the CPU time the program's GUI thread took in it (on a busy machine the step's wall time is
//   mostly other programs' turns on the processors);
// - resident and anonymous memory at the login dialog and idle after the login, beside the
//   floor's idle.
//
// A window counts as painted when most pixels of a line across its middle differ from the
// display's black root: the program's first frame has reached the screen. Milliseconds.
//
//   startup_bench [--benchmark_...]     (VEXA, startup_floor and the peers' data beside it)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchKit.h"
#include "bench/ExportReplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

fs::path BinDir() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

// A child process with its own environment; killed and reaped at the end.
struct Child {
    pid_t pid = -1;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const fs::path& cwd, const fs::path& log) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        for (const auto& e : extraEnv) env.push_back(e);
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string oldCwd = fs::current_path();
        fs::current_path(cwd);
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
        fs::current_path(oldCwd);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    bool Alive() const { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
};

// Resident and anonymous memory of a process, MiB.
struct Memory {
    double rss = 0, anon = 0;
};
Memory MemoryOf(pid_t pid) {
    Memory m;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        long kib = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld", &kib) == 1) m.rss = kib / 1024.0;
        if (std::sscanf(line.c_str(), "RssAnon: %ld", &kib) == 1) m.anon = kib / 1024.0;
    }
    return m;
}

// The time a thread of a process has run on a processor, milliseconds (0 when unknown).
double RunMsOf(pid_t pid, pid_t tid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                       "/schedstat");
    unsigned long long ns = 0;
    stat >> ns;
    return static_cast<double>(ns) / 1e6;
}

// The lines the gateway simulator has recorded so far (one request each, once answered).
std::vector<std::string> RecordLines(const fs::path& record) {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The client library in this program, for the floor's bare calls.
class BareClient {
public:
    BareClient() : library_(::dlopen((BinDir() / "libVEXAClient.so").c_str(), RTLD_NOW)) {}
    ~BareClient() {
        if (library_ != nullptr) ::dlclose(library_);
    }
    // The requests made again on a link of its own to the simulator on `port`: their time,
    // milliseconds; negative when the link did not open or a request has no export.
    double Replay(int port, const std::vector<vexa::bench::Recorded>& requests) {
        if (library_ == nullptr) return -1;
        auto init = reinterpret_cast<decltype(&::Init)>(::dlsym(library_, "Init"));
        auto up = reinterpret_cast<decltype(&::CheckNetwork)>(::dlsym(library_, "CheckNetwork"));
        auto close = reinterpret_cast<decltype(&::CClose)>(::dlsym(library_, "CClose"));
        if (init == nullptr || up == nullptr || close == nullptr) return -1;
        if (!init(("127.0.0.1:" + std::to_string(port)).c_str())) return -1;
        for (int i = 0; i < 5000 && !up(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double ms = -1;
        if (up()) {
            ms = 0;
            for (const vexa::bench::Recorded& r : requests) {
                const vexa::bench::Replay* replay = vexa::bench::FindReplay(r);
                if (replay == nullptr) {
                    ms = -1;
                    break;
                }
                const auto start = Clock::now();
                replay->call(library_, r);
                ms += MillisSince(start);
            }
        }
        close();
        return ms;
    }

private:
    void* library_;
};

// The virtual display of the run and a connection to it.
class Display {
public:
    Display() {
        for (int n = 150; n < 200 && name_.empty(); ++n) {
            if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
                !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                name_ = ":" + std::to_string(n);
        }
        if (name_.empty()) return;
        xvfb_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/Xvfb", name_, "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-br"},
            std::vector<std::string>{}, fs::current_path(), "/dev/null");
        for (int i = 0; i < 200 && conn_ == nullptr; ++i) {
            xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
            if (xcb_connection_has_error(c) == 0) {
                conn_ = c;
            } else {
                xcb_disconnect(c);
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        if (conn_ == nullptr) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        returnKey_ = KeycodeOf(0xff0d);
    }
    ~Display() {
        if (conn_ != nullptr) xcb_disconnect(conn_);
    }
    bool Ok() const { return conn_ != nullptr && returnKey_ != 0; }
    const std::string& Name() const { return name_; }

    // The mapped top-level window whose name matches, or 0.
    xcb_window_t Find(const std::regex& pattern) {
        auto tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
        if (tree == nullptr) return 0;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        xcb_window_t found = 0;
        for (int i = count - 1; i >= 0 && found == 0; --i) {
            auto attrs = xcb_get_window_attributes_reply(
                conn_, xcb_get_window_attributes(conn_, kids[i]), nullptr);
            const bool viewable = attrs != nullptr && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attrs);
            if (viewable && std::regex_search(NameOf(kids[i]), pattern)) found = kids[i];
        }
        std::free(tree);
        return found;
    }

    // Whether most pixels of the line across the window's middle are no longer the black root.
    bool Painted(xcb_window_t window) {
        const auto [width, height] = SizeOf(window);
        const std::vector<uint32_t> line = Pixels(window, 0, height / 2, width, 1);
        const auto lit = std::count_if(line.begin(), line.end(),
                                       [](uint32_t pixel) { return (pixel & 0xffffffu) != 0; });
        return !line.empty() && lit * 2 > static_cast<long>(line.size());
    }

    std::pair<int, int> SizeOf(xcb_window_t window) {
        auto geo = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
        if (geo == nullptr) return {0, 0};
        std::pair<int, int> size{geo->width, geo->height};
        std::free(geo);
        return size;
    }

    // The pixels of a rectangle of the window, row by row (empty when it cannot be read).
    std::vector<uint32_t> Pixels(xcb_window_t window, int x, int y, int width, int height) {
        auto image = xcb_get_image_reply(
            conn_,
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (image == nullptr) return {};
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        std::vector<uint32_t> pixels(data, data + xcb_get_image_data_length(image) / 4);
        std::free(image);
        return pixels;
    }

    // The left button pressed and released at a point of the window, as a mouse does.
    void Click(xcb_window_t window, int x, int y) {
        auto at = xcb_translate_coordinates_reply(
            conn_,
            xcb_translate_coordinates(conn_, window, root_, static_cast<int16_t>(x),
                                      static_cast<int16_t>(y)),
            nullptr);
        if (at == nullptr) return;
        xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at->dst_x,
                            at->dst_y, 0);
        std::free(at);
        xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        Sync();
    }

    // Return pressed and released in the window, as a keyboard does.
    void PressReturn(xcb_window_t window) {
        xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_test_fake_input(conn_, XCB_KEY_PRESS, returnKey_, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, returnKey_, XCB_CURRENT_TIME, root_, 0, 0, 0);
        Sync();
    }

private:
    // A round trip: what was sent before it has reached the server.
    void Sync() {
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    std::string NameOf(xcb_window_t window) {
        auto reply = xcb_get_property_reply(
            conn_,
            xcb_get_property(conn_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string name;
        if (reply != nullptr) {
            name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return name;
    }

    xcb_keycode_t KeycodeOf(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
        auto map = xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        if (map == nullptr) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        xcb_keycode_t code = 0;
        for (int i = 0; i < count * per && code == 0; ++i)
            if (syms[i] == keysym) code = static_cast<xcb_keycode_t>(first + i / per);
        std::free(map);
        return code;
    }

    std::string name_;
    std::unique_ptr<Child> xvfb_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_keycode_t returnKey_ = 0;
};

Display& TheDisplay() {
    static Display display;
    return display;
}

// Waits up to `seconds` for a mapped window named `pattern`, polling every half millisecond.
xcb_window_t WaitWindow(Display& display, const std::regex& pattern, const Child& child,
                        double seconds = 60) {
    const auto start = Clock::now();
    while (MillisSince(start) < seconds * 1000 && child.Alive()) {
        if (xcb_window_t w = display.Find(pattern)) return w;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 0;
}

bool WaitPainted(Display& display, xcb_window_t window, double seconds = 30) {
    const auto start = Clock::now();
    while (MillisSince(start) < seconds * 1000) {
        if (display.Painted(window)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// The demo's peers for one session of the program, in a folder of the run's own.
struct Peers {
    fs::path dir, script;
    bool ok = false;
    Peers() : script(VEXA_PEERS_SCRIPT) {
        char pattern[] = "/tmp/vexa-startup-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        const std::string cmd = "bash '" + script.string() + "' start '" + BinDir().string() +
                                "' '" + dir.string() + "' >/dev/null";
        ok = std::system(cmd.c_str()) == 0;
    }
    ~Peers() {
        const std::string cmd = "bash '" + script.string() + "' stop '" + dir.string() + "'";
        [[maybe_unused]] const int stopped = std::system(cmd.c_str());
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // The simulator's port, as it announced it.
    int SimulatorPort() const {
        for (const std::string& line : RecordLines(dir / "sim.out"))
            if (line.rfind("port ", 0) == 0) return std::atoi(line.c_str() + 5);
        return 0;
    }
    std::vector<std::string> Env(const std::string& display) const {
        return {"DISPLAY=" + display, "VEXA_CONFIG_HOME=" + (dir / "config").string(),
                "XDG_DATA_HOME=" + (dir / "data").string(),
                "XDG_CONFIG_HOME=" + (dir / "xdg-config").string(),
                "XDG_CACHE_HOME=" + (dir / "cache").string()};
    }
};

std::pair<int, int> g_loginSize{0, 0};

std::unique_ptr<Child> StartVexa(const Peers& peers, Display& display) {
    const fs::path bin = BinDir();
    return std::make_unique<Child>(
        std::vector<std::string>{(bin / "VEXA").string(), "-noupdate", "-setLoginID=DEMO01",
                                 "-setLoginCredential=demo-password"},
        peers.Env(display.Name()), bin, peers.dir / "vexa.log");
}

void Fail(benchmark::State& state, const char* what) {
    state.SkipWithError(what);
}

// exec to the login dialog painted; the memory held at that moment.
void BM_LoginDialog(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.Ok()) return Fail(state, "no virtual display (Xvfb)");
    std::vector<double> millis;
    Memory memory;
    for (auto _ : state) {
        Peers peers;
        if (!peers.ok) return Fail(state, "the peers did not start");
        const auto start = Clock::now();
        auto vexa = StartVexa(peers, display);
        const xcb_window_t login = WaitWindow(display, std::regex("^Login ver"), *vexa);
        if (login == 0 || !WaitPainted(display, login)) return Fail(state, "no login dialog");
        millis.push_back(MillisSince(start));
        memory = MemoryOf(vexa->pid);
        g_loginSize = display.SizeOf(login);
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = vexa::bench::Percentile(millis, 50);
    state.counters["rss_MiB"] = memory.rss;
    state.counters["anon_MiB"] = memory.anon;
}

// The floor: exec to the smallest dialog of the login dialog's size painted; idle memory.
void BM_FloorDialog(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.Ok()) return Fail(state, "no virtual display (Xvfb)");
    const fs::path bin = BinDir();
    const auto [width, height] =
        g_loginSize.first > 0 ? g_loginSize : std::pair<int, int>{400, 300};
    std::vector<double> millis;
    Memory memory;
    for (auto _ : state) {
        const auto start = Clock::now();
        Child floor({(bin / "bench" / "startup_floor").string(), std::to_string(width),
                     std::to_string(height)},
                    {"DISPLAY=" + display.Name()}, bin, "/dev/null");
        const xcb_window_t window = WaitWindow(display, std::regex("^Startup floor$"), floor);
        if (window == 0 || !WaitPainted(display, window)) return Fail(state, "no floor dialog");
        millis.push_back(MillisSince(start));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        memory = MemoryOf(floor.pid);
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = vexa::bench::Percentile(millis, 50);
    state.counters["rss_MiB"] = memory.rss;
    state.counters["anon_MiB"] = memory.anon;
}

// Logs DEMO01 in through the login dialog, the agreement and the message window; the main
// window (0 when it did not come) and the time from the message window's "OK" to its first
// painted frame.
struct LoggedIn {
    xcb_window_t main = 0;
    double okToMainMs = 0;
    double guiRunMs = 0;  // the GUI thread's time on a processor in that step
    std::vector<vexa::bench::Recorded> requests;  // what the simulator was asked in that step
    const char* failure = nullptr;
};
LoggedIn LogIn(Display& display, const Child& vexa, const fs::path& record) {
    LoggedIn result;
    const auto fail = [&result](const char* what) {
        result.failure = what;
        return result;
    };
    const xcb_window_t login = WaitWindow(display, std::regex("^Login ver"), vexa);
    if (login == 0 || !WaitPainted(display, login)) return fail("no login dialog");
    // Enter moves from the id to the password, then to "Login", which it presses. The steps
    // before the timed one leave the program time to take each key.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    settle();
    for (int i = 0; i < 3; ++i) {
        display.PressReturn(login);
        settle();
    }
    const xcb_window_t agreement = WaitWindow(display, std::regex("^Agreement$"), vexa);
    if (agreement == 0 || !WaitPainted(display, agreement)) return fail("no agreement");
    settle();
    display.PressReturn(agreement);
    const xcb_window_t message = WaitWindow(display, std::regex("^Message$"), vexa);
    if (message == 0 || !WaitPainted(display, message)) return fail("no message");
    settle();
    const std::size_t recordedBefore = RecordLines(record).size();
    const double runBefore = RunMsOf(vexa.pid, vexa.pid);
    const auto start = Clock::now();
    display.PressReturn(message);
    const xcb_window_t main = WaitWindow(display, std::regex("VEXA .*\\[User:DEMO01\\]"), vexa);
    if (main == 0 || !WaitPainted(display, main)) return fail("no main window");
    result.okToMainMs = MillisSince(start);
    result.guiRunMs = RunMsOf(vexa.pid, vexa.pid) - runBefore;
    const std::vector<std::string> lines = RecordLines(record);
    for (std::size_t i = recordedBefore; i < lines.size(); ++i) {
        vexa::bench::Recorded r;
        if (vexa::bench::ParseRecorded(lines[i], r)) result.requests.push_back(std::move(r));
    }
    result.main = main;
    return result;
}

// One logged-in session of the program against peers of its own; `failure` says what went
// wrong when there is no main window.
struct Session {
    Peers peers;
    std::unique_ptr<Child> vexa;
    LoggedIn login;
    const char* failure = nullptr;
    explicit Session(Display& display) {
        if (!peers.ok) {
            failure = "the peers did not start";
            return;
        }
        vexa = StartVexa(peers, display);
        login = LogIn(display, *vexa, peers.dir / "sim.out");
        failure = login.failure;
    }
};

// The message window's "OK" to the main window painted, beside the gateway round trips of that
// step made bare and the GUI thread's processor time in it; the memory idle two seconds later.
void BM_MainWindow(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.Ok()) return Fail(state, "no virtual display (Xvfb)");
    std::vector<double> millis, floor, run;
    std::size_t requests = 0;
    Memory memory;
    BareClient bare;
    for (auto _ : state) {
        Session session(display);
        if (session.login.main == 0) return Fail(state, session.failure);
        millis.push_back(session.login.okToMainMs);
        run.push_back(session.login.guiRunMs);
        requests = session.login.requests.size();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        memory = MemoryOf(session.vexa->pid);
        const double bareMs = bare.Replay(session.peers.SimulatorPort(), session.login.requests);
        if (bareMs < 0) return Fail(state, "the step's requests could not be made bare");
        floor.push_back(bareMs);
    }
    std::sort(millis.begin(), millis.end());
    std::sort(floor.begin(), floor.end());
    std::sort(run.begin(), run.end());
    state.counters["median_ms"] = vexa::bench::Percentile(millis, 50);
    state.counters["floor_gateway_ms"] = vexa::bench::Percentile(floor, 50);
    state.counters["gateway_requests"] = static_cast<double>(requests);
    state.counters["gui_cpu_ms"] = vexa::bench::Percentile(run, 50);
    state.counters["idle_rss_MiB"] = memory.rss;
    state.counters["idle_anon_MiB"] = memory.anon;
}

// The demo's reference data with a default set of 200 contracts: the demo market's 89 local
// contracts and 111 more HSI options of December (strikes 17000 to 22500, unpriced), all in set
// 1, the set the quote board shows at start. Written to `path`; false when the demo's file
// does not have the two lines.
bool WriteLargeDefaultSet(const fs::path& path) {
    std::ifstream in(BinDir() / "ReferenceReplies.txt");
    std::ofstream out(path);
    std::vector<std::string> codes;
    std::string line;
    bool contracts = false, defaults = false;
    while (std::getline(in, line)) {
        if (line.rfind("164 | ", 0) == 0) {
            std::vector<std::string> fields;
            for (std::size_t at = 6, next; at <= line.size(); at = next + 3) {
                next = line.find("~:~", at);
                if (next == std::string::npos) next = line.size();
                fields.push_back(line.substr(at, next - at));
            }
            for (std::size_t i = 0; i + 2 < fields.size(); i += 3) codes.push_back(fields[i]);
            for (int strike = 17000; codes.size() < 200 && strike <= 22500; strike += 100)
                for (const char* month : {"L6", "X6"})
                    if (codes.size() < 200) {
                        const std::string code = "HSI" + std::to_string(strike) + month;
                        codes.push_back(code);
                        line += "~:~" + code + "~:~100~:~97";
                    }
            contracts = true;
        } else if (line.rfind("165 | ", 0) == 0) {
            line = "165 | ";
            for (std::size_t i = 0; i < codes.size(); ++i)
                line +=
                    (i == 0 ? "" : "~:~") + codes[i] + "~:~1~:~" + std::to_string(i) + "~:~0~:~0";
            defaults = contracts && codes.size() == 200;
        }
        out << line << "\n";
    }
    return contracts && defaults && out.good();
}

// As BM_MainWindow, with the quote board showing a default set of 200 contracts.
void BM_MainWindowLargeSet(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.Ok()) return Fail(state, "no virtual display (Xvfb)");
    char pattern[] = "/tmp/vexa-startup-reference-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return Fail(state, "no folder for the reference data");
    const fs::path folder = pattern, reference = folder / "ReferenceReplies.txt";
    std::vector<double> millis;
    if (WriteLargeDefaultSet(reference)) {
        ::setenv("VEXA_PEERS_REFERENCE", reference.c_str(), 1);
        for (auto _ : state) {
            Session session(display);
            if (session.login.main == 0) {
                Fail(state, session.failure);
                break;
            }
            millis.push_back(session.login.okToMainMs);
        }
        ::unsetenv("VEXA_PEERS_REFERENCE");
    } else {
        Fail(state, "the demo's reference data has no contracts or default set");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = vexa::bench::Percentile(millis, 50);
}

// The main view's tab items at the demo's display class (window coordinates): two rows of six,
// the row of the selected item next to the pages (y 190), the other above it (y 170).
struct TabBar {
    int selected = 0;
    std::pair<int, int> Where(int tab) const {
        static constexpr int kX[12] = {50, 140, 249, 382, 505, 609, 41, 146, 262, 367, 465, 584};
        const bool sameRow = (tab < 6) == (selected < 6);
        return {kX[tab], sameRow ? 190 : 170};
    }
};

// A tab click to the page's first frame on the screen: each page shown a first time from the
// first page, then, after the first page again, a second time (the one the goal is about).
// The page area under the tab bar counts as shown once it differs from what it was before the
// click.
void BM_TabSwitch(benchmark::State& state) {
    Display& display = TheDisplay();
    if (!display.Ok()) return Fail(state, "no virtual display (Xvfb)");
    constexpr int kLeft = 0, kTop = 205, kWidth = 660, kHeight = 500;
    std::vector<double> first, second;
    int slowest = 0;
    double slowestMs = 0;
    for (auto _ : state) {
        Session session(display);
        if (session.login.main == 0) return Fail(state, session.failure);
        const xcb_window_t main = session.login.main;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        TabBar bar;
        const auto show = [&](int tab) -> double {
            const auto before = display.Pixels(main, kLeft, kTop, kWidth, kHeight);
            const auto [x, y] = bar.Where(tab);
            const auto start = Clock::now();
            display.Click(main, x, y);
            bar.selected = tab;
            while (MillisSince(start) < 5000) {
                if (display.Pixels(main, kLeft, kTop, kWidth, kHeight) != before)
                    return MillisSince(start);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return -1;
        };
        const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
        for (int tab = 1; tab < 12; ++tab) {
            const double once = show(tab);
            settle();
            if (show(0) < 0) return Fail(state, "the first page did not come back");
            settle();
            const double twice = show(tab);
            settle();
            if (once < 0 || twice < 0) return Fail(state, "a page did not show");
            first.push_back(once);
            second.push_back(twice);
            if (twice > slowestMs) slowestMs = twice, slowest = tab;
            if (show(0) < 0) return Fail(state, "the first page did not come back");
            settle();
        }
    }
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    state.counters["first_median_ms"] = vexa::bench::Percentile(first, 50);
    state.counters["first_max_ms"] = first.back();
    state.counters["again_median_ms"] = vexa::bench::Percentile(second, 50);
    state.counters["again_max_ms"] = second.back();
    state.counters["again_slowest_tab"] = slowest;
}

}  // namespace

// The login dialog first: the floor takes its size.
BENCHMARK(BM_LoginDialog)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorDialog)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWindow)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainWindowLargeSet)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TabSwitch)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
