// One exported call of libVEXAClient.so against the network's own floor: the same request
// bytes sent and the same answer bytes read over a bare loopback socket, both answered by one
// minimal peer in this program. Reports p50 and p99 of one round trip, and calls per second
// from 1 and 8 threads calling different exports.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/exports/ClientExports.h"
#include "client/foundation/ZqDynamicLib.h"
#include "client/foundation/ZqPath.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXTypedMessage.h"
#include "platform/Bstr.h"

namespace {

using namespace ZqL::KVX;
using Clock = std::chrono::steady_clock;

// Builds a loopback server and the real client library in one process, then times calls against
// it. Peer decodes requests with the shared protocol model and answers through AnswerFrame, while
// Client loads the library, points it at the peer's port and waits until the library reports a
// connection. The benchmarks share that one Client through Client::Get. The bare-socket benchmark
// first makes one library call so that the peer has recorded a request, then replays those
// recorded bytes over its own connection.
ZqL::ZqSharedPtrT<KVXFieldTypeManager> Model() {
    static ZqL::ZqSharedPtrT<KVXFieldTypeManager> model = [] {
        ZqL::ZqSharedPtrT<KVXFieldTypeManager> m(new KVXFieldTypeManager());
        if (!m->LoadProtocolFile(ZqL::ZqGetProgramDir() + "VEXAServerProtocol.mdl")) std::abort();
        return m;
    }();
    return model;
}

// The writer fills the returned vector; a message that can't be encoded aborts the program, so
// callers need no error path.
std::vector<char> Encode(const ZqL::ZqSharedPtrT<KVXMessage>& message) {
    std::vector<char> bytes;
    ZqL::ZqSharedPtrT<KVXMessageArchive> archive(new KVXBinaryMessageArchive());
    KVXBufferWriterT<std::vector<char>> writer(&bytes);
    if (!archive->WriteMessage(message, &writer)) std::abort();
    return bytes;
}

// The text answer the gateway gives to `tag`.
std::vector<char> AnswerFrame(std::int32_t tag) {
    ZqL::ZqSharedPtrT<KVXMessage> m = KVXCreateMessage(*Model(), 17, 219);
    // The answer repeats the request's tag in its head. With the text below fixed, a tag gives the
    // same bytes each time, which lets Serve cache answers and lets the bare benchmark know the
    // answer's length in advance.
    m->GetHead().SetIntFieldAt(0, tag);
    m->GetRoot().GetStructAt(1).SetTextFieldAt(0, "2026-12-14 10:00:00");
    return Encode(m);
}

// A send may take part of the data, so the loop advances by what was taken: of 62 bytes, a first
// send of 40 leaves 22 for the next. MSG_NOSIGNAL turns a connection closed by the other side into
// a false return instead of a SIGPIPE that would end the process.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Answers every request frame with the text answer of its Tag, one thread per connection.
class Peer {
public:
    Peer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the kernel picks a free one at bind; getsockname then writes it
        // back into the same structure for Port().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::abort();
        }
        m_port = ntohs(a.sin_port);
        // Started last, once the socket is listening and its port is known.
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~Peer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        // Joined before m_lock is taken, because the accept loop needs that lock to record a
        // connection. After the join no more descriptors or threads can be added to the lists
        // walked below.
        m_acceptor.join();
        std::lock_guard<std::mutex> guard(m_lock);
        for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
        for (std::thread& t : m_links) t.join();
        // Closed after the joins, so that a descriptor number can't be reused while a serving
        // thread still reads from it.
        for (int fd : m_fds) ::close(fd);
    }
    int Port() const { return m_port; }
    // The bytes of the first request with `tag` that the peer received.
    std::vector<char> Received(std::int32_t tag) {
        // Returns a copy taken under the lock; an empty vector means that no request with this tag
        // has arrived.
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_first.find(tag);
        return it != m_first.end() ? it->second : std::vector<char>();
    }

private:
    void AcceptLoop() {
        while (!m_stop) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept ends the loop; this is how shutting down the listening socket in the
            // destructor gets the thread out of its blocking call.
            if (fd < 0) return;
            // Without TCP_NODELAY, small answers could be held back by Nagle's algorithm and the
            // delay would show up in the measured round trips.
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard<std::mutex> guard(m_lock);
            m_fds.push_back(fd);
            m_links.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // Collects stream bytes in `pending`, extracts as many whole requests as they hold, and keeps
    // the remainder for the next read. The thread ends when the connection closes or a send fails.
    void Serve(int fd) {
        ZqL::ZqSharedPtrT<KVXMessageArchive> archive(new KVXBinaryMessageArchive());
        // Belongs to this connection's thread, so it needs no lock; a tag is encoded on its first
        // request and copied afterwards.
        std::map<std::int32_t, std::vector<char>> answers;
        std::vector<char> pending;
        char buffer[20480];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            pending.insert(pending.end(), buffer, buffer + n);
            // Rebuilt after each read because the insert above may move the vector's storage.
            KVXDataBlock window{pending.data(), static_cast<std::uint32_t>(pending.size()), 0};
            // The answers to what one read brought leave in one write.
            std::vector<char> out;
            for (;;) {
                // Extraction advances window.used past the message, so `start` and the new value
                // bound the raw bytes of this one request.
                const std::uint32_t start = window.used;
                ZqL::ZqSharedPtrT<KVXMessage> request;
                const int r = archive->ExtractMessage(request, Model().Get(), &window, nullptr);
                // Any other result, such as an incomplete message, ends the pass and leaves the
                // rest to a later read.
                if (r != kKVXExtractMessage) break;
                const std::int32_t tag = request->GetHead().GetInt("Tag");
                {
                    // The map is shared by the connection threads and Received. The inner block
                    // releases the lock before the answer is encoded and sent.
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (m_first.count(tag) == 0) {
                        m_first[tag].assign(pending.data() + start, pending.data() + window.used);
                    }
                }
                auto it = answers.find(tag);
                if (it == answers.end()) it = answers.emplace(tag, AnswerFrame(tag)).first;
                out.insert(out.end(), it->second.begin(), it->second.end());
            }
            if (!out.empty() && !SendAll(fd, out.data(), out.size())) return;
            // Drops the consumed bytes: 130 pending bytes holding two requests of 62 leave 6 at
            // the front for the next read to complete.
            pending.erase(pending.begin(), pending.begin() + window.used);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    // Guards m_fds, m_links and m_first.
    std::mutex m_lock;
    std::vector<int> m_fds;
    std::vector<std::thread> m_links;
    std::map<std::int32_t, std::vector<char>> m_first;
};

// Opens a blocking connection to the peer with Nagle's delay off, or aborts; the caller closes the
// descriptor.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

using TextExport = vexa::platform::BSTR (*)();

// The library connected to the peer, shared by every benchmark of the run.
struct Client {
    Client() {
        // The library reads the user's settings file; a run keeps to an empty one of its own.
        const std::string home = std::filesystem::temp_directory_path() / "vexa-bench-config";
        std::filesystem::create_directories(home);
        ::setenv("VEXA_CONFIG_HOME", home.c_str(), 1);
        if (!library.Load((ZqL::ZqGetProgramDir() + "../libVEXAClient.so").c_str())) std::abort();
        // The exports header supplies just the function type here; the address comes from the
        // loaded library.
        auto init = reinterpret_cast<decltype(&::Init)>(library.GetSymbol("Init"));
        check = reinterpret_cast<decltype(&::CheckNetwork)>(library.GetSymbol("CheckNetwork"));
        // The order matters: entry 0, GetServerTime, is the one the single-call benchmarks use.
        // The eight names also give each thread of the 8-thread run its own entry.
        for (const char* name : {"GetServerTime", "GetTime", "SynTime", "GetServerVersion",
                                 "GetHeartBeat", "GetDPIP", "GetEXEInfo",
                                 "GetAEDataPumpIP"}) {
            exports.push_back(reinterpret_cast<TextExport>(library.GetSymbol(name)));
            if (exports.back() == nullptr) std::abort();
        }
        close = reinterpret_cast<decltype(&::CClose)>(library.GetSymbol("CClose"));
        if (!init(("127.0.0.1:" + std::to_string(peer.Port())).c_str())) std::abort();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Init returning true isn't taken as being connected, so the network check is polled every
        // millisecond for up to 10 seconds. The check after the loop tells a connection from a
        // timeout.
        while (!check() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!check()) std::abort();
    }
    // Runs before the members are destroyed, so the library is closed while both it and the peer
    // still exist.
    ~Client() { close(); }

    // Built by the first caller; initialization of a local static makes other benchmark threads
    // wait until it is complete.
    static Client& Get() {
        static Client client;
        return client;
    }

    // Declared before the library, so it is listening before Init needs its port and is destroyed
    // after the library object.
    Peer peer;
    ZqL::ZqDynamicLib library;
    decltype(&::CheckNetwork) check = nullptr;
    decltype(&::CClose) close = nullptr;
    std::vector<TextExport> exports;
};

// Sorts the samples in place and picks by index: with 1000 samples, p50 is element 500 and p99
// element 990. No samples means no counters.
void Percentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

// The floor: the same 62 request bytes out and the answer's bytes back over a bare socket.
void BM_BareSocketRoundTrip(benchmark::State& state) {
    Client& client = Client::Get();
    const int fd = Connect(client.peer.Port());
    // The very bytes the library sends for GetServerTime.
    vexa::platform::SysFreeString(client.exports[0]());
    // 247 is the tag under which the peer filed the call just made; an empty result means that no
    // such request arrived.
    const std::vector<char> request = client.peer.Received(247);
    if (request.empty()) std::abort();
    const std::size_t answerSize = AnswerFrame(247).size();
    std::vector<char> answer(answerSize);
    std::vector<double> micros;
    // Room for 1,048,576 samples, so the vector doesn't reallocate during the loop until that many
    // are stored.
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!SendAll(fd, request.data(), request.size())) std::abort();
        std::size_t got = 0;
        // One answer may arrive in several pieces. With a single request in flight, exactly
        // answerSize bytes belong to this round trip.
        while (got < answerSize) {
            const ssize_t n = ::recv(fd, answer.data() + got, answerSize - got, 0);
            if (n <= 0) std::abort();
            got += static_cast<std::size_t>(n);
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::close(fd);
    state.counters["request_bytes"] = static_cast<double>(request.size());
    state.counters["answer_bytes"] = static_cast<double>(answerSize);
    Percentiles(state, micros);
    state.SetItemsProcessed(state.iterations());
}
// The thread spends much of a round trip blocked, so rates have to rest on wall time instead of
// CPU time.
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime();

// One exported call, GetServerTime, with its answer converted and freed.
void BM_ExportedCall(benchmark::State& state) {
    Client& client = Client::Get();
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        vexa::platform::BSTR text = client.exports[0]();
        // The sample ends here, before the checks and the free, so it covers the exported call
        // alone.
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (text == nullptr || vexa::platform::SysStringLen(text) == 0) {
            state.SkipWithError("no answer");
            // SkipWithError marks the run as failed but doesn't leave the loop by itself.
            break;
        }
        vexa::platform::SysFreeString(text);
    }
    Percentiles(state, micros);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExportedCall)->UseRealTime();

// Calls per second (items_per_second) with each thread on an export of its own.
void BM_ExportedCallsThreads(benchmark::State& state) {
    Client& client = Client::Get();
    // Thread indexes run from 0 to 7 at the largest registered thread count, matching the eight
    // exports; more threads would need more entries in Client's list.
    const TextExport call = client.exports[static_cast<std::size_t>(state.thread_index())];
    for (auto _ : state) {
        vexa::platform::BSTR text = call();
        if (text == nullptr || vexa::platform::SysStringLen(text) == 0) {
            state.SkipWithError("no answer");
            break;
        }
        vexa::platform::SysFreeString(text);
    }
    state.SetItemsProcessed(state.iterations());
}
// The single-thread run uses export 0 and is the base against which the 8-thread rate is read.
BENCHMARK(BM_ExportedCallsThreads)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
