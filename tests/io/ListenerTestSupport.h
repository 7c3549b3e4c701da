#pragma once
// Pieces of the listener and TLS tests: a listener handler that makes one
// server-side socket per accept, and a listening side that closes its
// listener before its manager.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/io/ZqIOManager.h"
#include "client/io/ZqSocketListener.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO::test {

// Makes one server-side socket per accept and keeps its endpoint. Logs
// "made <n>", "accept failed:<error>" and "refused" (no socket made).
class AcceptingHandler : public ZqIOListenerHandler {
public:
    explicit AcceptingHandler(bool withTls) : tls(withTls) {}

    void OnAcceptDone(boost::system::error_code* error) override {
        if (*error) {
            log.Add("accept failed:" + std::to_string(error->value()));
            return;
        }
        ZqSharedPtrT<ZqIODevice> socket = factory ? factory(*this) : CreateRawAcceptedSocket(tls);
        if (!socket) {
            log.Add("refused");
            return;
        }
        endpoints.push_back(std::make_unique<RecordingEndpoint>());
        if (prepare) prepare(*endpoints.back());
        endpoints.back()->Attach(socket);
        log.Add("made " + std::to_string(endpoints.size()));
    }

    bool tls;
    EventLog log;
    // Dispatcher thread only.
    std::vector<std::unique_ptr<RecordingEndpoint>> endpoints;
    // Replaces the raw accepted-socket factory.
    std::function<ZqSharedPtrT<ZqIODevice>(AcceptingHandler&)> factory;
    // Runs on each new endpoint before its socket is attached.
    std::function<void(RecordingEndpoint&)> prepare;
};

// A listener on a loopback port the system chooses, with its own manager; TLS accepted
// sockets use the server certificate file given. The listener is closed, and
// its sockets gone, before the manager closes.
class ListeningSide {
public:
    explicit ListeningSide(bool tls, const std::string& certificateFile = {}) : handler(tls) {
        ready = io.started && (!tls || io.manager->InitServerTls(certificateFile));
    }
    ~ListeningSide() { Close(); }
    ListeningSide(const ListeningSide&) = delete;
    ListeningSide& operator=(const ListeningSide&) = delete;

    // Opens the listener; its five accepts are pending on return and `address` is where it
    // listens.
    bool Open() {
        listener = io.manager->CreateListener(address);
        if (!listener) return false;
        bool opened = false;
        if (!io.work.Run([&] { opened = !handler.Attach(listener); })) return false;
        const unsigned short port = static_cast<ZqSocketListener*>(listener.Get())->GetBoundPort();
        if (!opened || port == 0) return false;
        address = "127.0.0.1:" + std::to_string(port);
        return handler.log.WaitFor("made 5");
    }

    // Closes the listener and waits until its sockets are gone.
    void Close() {
        if (!listener) return;
        io.work.Run([&] { handler.Close(); });
        EXPECT_TRUE(io.work.WaitUntil([&] { return Accepted().Size() == 0; }));
        io.work.Run([&] { handler.Detach(); });
        listener.reset();
    }

    ZqEndpointDeviceList& Accepted() {
        return static_cast<ZqSocketListener*>(listener.Get())->GetAccepted();
    }

    // The server-side endpoints that logged `event`.
    std::vector<RecordingEndpoint*> EndpointsWith(const std::string& event) {
        std::vector<RecordingEndpoint*> found;
        io.work.Run([&] { found = EndpointsWithHere(event); });
        return found;
    }

    // Waits until `n` server-side endpoints logged `event`.
    bool WaitEndpoints(const std::string& event, std::size_t n) {
        return io.work.WaitUntil([&] { return EndpointsWithHere(event).size() >= n; });
    }

    IOSide io;
    AcceptingHandler handler;

private:
    // EndpointsWith on the dispatcher thread.
    std::vector<RecordingEndpoint*> EndpointsWithHere(const std::string& event) {
        std::vector<RecordingEndpoint*> found;
        for (auto& e : handler.endpoints) {
            if (e->log.Count(event) != 0) found.push_back(e.get());
        }
        return found;
    }

public:
    // Port 0 until Open: the system chooses.
    std::string address = "127.0.0.1:0";
    ZqSharedPtrT<ZqIODevice> listener;
    bool ready = false;
};

}  // namespace ZqL::IO::test
