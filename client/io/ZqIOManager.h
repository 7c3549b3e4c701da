#pragma once
// The IO manager: one asio io_context driven by N IO threads, a strand and a
// work guard that keeps the threads alive, the list of open sockets, the
// statistics, the TLS contexts and the device factories.
//
// Devices report everything as ZqIOEventID events through the manager to one
// ZqIOManagerHandler, which carries them to the owner's dispatcher thread;
// there the manager's own handling (OnIOEvent) runs. Closing is a state
// machine driven by the same events:
//   0 closed -> Open -> 1 open -> CloseSignal -> 2 close signalled
//   -> IOEventClose -> 3 closing devices -> last device gone -> 4
//   -> IOEventClosed -> 5 stopped (work guard dropped) -> Close -> 0.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/foundation/ZqSharedObject.h"
#include "client/foundation/ZqThread.h"
#include "client/io/ZqIODevice.h"
#include "client/io/ZqIOSSLContext.h"
#include "platform/Clock.h"

namespace boost::asio {
class io_context;
}

namespace ZqL::KVX {
class KVXFieldTypeManager;
class KVXMessageArchive;
}  // namespace ZqL::KVX

namespace ZqL::IO {

class ZqIOManager;
class ZqIOStrand;
class ZqIOWorkGuard;

class ZqIOManagerHandler {
public:
    // The device is null for the manager's own events 6 and 7. False when the
    // event was not taken.
    virtual bool OnIOEvent(ZqIOManager* manager, ZqSharedPtrT<ZqIODevice> device,
                           ZqIOEventID id) = 0;
    // What the manager calls; by default OnIOEvent.
    virtual bool RaiseIOEvent(ZqIOManager* manager, ZqSharedPtrT<ZqIODevice> device,
                              ZqIOEventID id) {
        return OnIOEvent(manager, std::move(device), id);
    }

protected:
    ~ZqIOManagerHandler() = default;
};

class ZqIOManager : public ZqSharedObjectImplT<ZqSharedObject>,
                    public ZqIOManagerHandler,
                    private vexa::platform::ClockObserver {
public:
    enum State : int {
        kClosed = 0,
        kOpen = 1,
        kCloseSignalled = 2,
        kClosingDevices = 3,
        kDevicesGone = 4,
        kStopped = 5,
    };

    ZqIOManager();
    ~ZqIOManager() override;
    ZqIOManager(const ZqIOManager&) = delete;
    ZqIOManager& operator=(const ZqIOManager&) = delete;

    // Starts threadCount IO threads. A null handler makes the manager its own
    // handler (events are then handled on the IO threads). False when the
    // manager is not closed.
    bool Open(ZqIOManagerHandler* handler, int threadCount, bool keepFlag, int priority);
    // Closes every device and waits until the IO threads have ended. Events
    // the handler refuses (its dispatcher is not running) are handled here,
    // on the calling thread, so the close always completes. Must not be
    // called on the dispatcher thread or an IO thread.
    void Close();
    // Only starts closing; returns at once.
    void CloseSignal();

    // With a device: device->HandleEvent(id). Without: the close state
    // machine (false after its final step).
    bool OnIOEvent(ZqIOManager* manager, ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id) override;
    // Called by devices, on any thread.
    bool RaiseEvent(ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id);
    // An IO thread later calls device->Perform(op).
    void Post(ZqSharedPtrT<ZqIODevice> device, int op);
    // Counts one more open device; only while the manager is open.
    bool RegisterDevice();
    void DeviceClosed();
    // Runs the io_context on the calling thread when there are no IO threads.
    std::size_t Run();

    std::shared_ptr<boost::asio::io_context> GetIoContext() const;
    std::shared_ptr<ZqIOStrand> GetStrand() const;
    ZqEndpointDeviceList& GetDevices() { return devices; }
    ZqSharedPtrT<ZqIOStat> GetTotalStat() const { return totalStat; }
    ZqSharedPtrT<ZqIOStat> GetClientStat() const { return clientStat; }
    ZqSharedPtrT<ZqIOSSLContext> GetServerTls() const;
    ZqSharedPtrT<ZqIOSSLContext> GetClientTls() const;
    bool GetKeepFlag() const { return keepFlag; }
    ZqIOManagerHandler* GetHandler() const { return handler.load(std::memory_order_acquire); }
    int GetState() const { return state.load(std::memory_order_acquire); }
    std::size_t GetThreadCount() const;

    // Makes the client TLS context once: it trusts the authorities in the PEM
    // file `path`, or the system's trust store when `path` is empty. True
    // when the manager holds a client context (also one made before); a
    // context whose file does not load is not kept.
    bool InitClientTls(const std::string& path);
    // Makes the server TLS context once from the PEM file `path`, which holds
    // the certificate chain and the private key. True when the manager holds
    // a server context.
    bool InitServerTls(const std::string& path);

    // Device factories. Sockets are registered in the device list and come
    // back empty while the manager is not open; TLS sockets need the
    // matching TLS context. None of them opens the device: attaching a
    // handler does.
    ZqSharedPtrT<ZqIODevice> CreateClientSocket(const std::string& address,
                                                ZqSharedPtrT<KVX::KVXFieldTypeManager> typeManager,
                                                ZqSharedPtrT<KVX::KVXMessageArchive> archive,
                                                bool tls);
    ZqSharedPtrT<ZqIODevice> CreateProtoBufClientSocket(const std::string& address, bool tls);
    ZqSharedPtrT<ZqIODevice> CreateRawClientSocket(const std::string& address, bool tls);
    // A listener on `address`; not listed: its owner closes it.
    ZqSharedPtrT<ZqIODevice> CreateListener(const std::string& address);
    // A file device reading `path`; not listed, so closing the manager
    // neither closes nor waits for it.
    ZqSharedPtrT<ZqIODevice> CreateAsyncFile(const char* path);

    // Builds, registers and returns a client socket over `property`.
    ZqSharedPtrT<ZqIODevice> MakeClientSocket(ZqSharedPtrT<ZqIODeviceProperty> property, bool tls);

private:
    // Looks at the timers again when a test moves the clock on.
    void OnClockMoved() override;

    class IoThreadBody final : public ZqThreadHandler {
    public:
        explicit IoThreadBody(ZqIOManager* manager) : owner(manager) {}
        void Run() override;

    private:
        ZqIOManager* owner;
    };

    void SetState(int value);
    bool MoveState(int from, int to);
    // Makes the TLS context of `mode` once into `held` (clientTls or serverTls).
    bool InitTls(ZqSharedPtrT<ZqIOSSLContext>& held, std::int32_t mode, const std::string& path);
    // Keeps an event the handler refused, for Close to handle.
    void KeepRefused(ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id);
    bool TakeRefused(std::pair<ZqSharedPtrT<ZqIODevice>, ZqIOEventID>* event);

    bool keepFlag = false;
    std::shared_ptr<boost::asio::io_context> ioContext;
    std::shared_ptr<ZqIOWorkGuard> workGuard;
    std::shared_ptr<ZqIOStrand> strand;
    std::vector<ZqSharedPtrT<ZqThread>> threads;
    // Whether IO threads run the context; read by devices on any thread.
    std::atomic<bool> threadsRunning{false};
    std::atomic<int> openDevices{0};
    std::atomic<int> state{kClosed};
    ZqSharedPtrT<ZqIOSSLContext> serverTls;
    ZqSharedPtrT<ZqIOSSLContext> clientTls;
    ZqEndpointDeviceList devices;
    std::atomic<ZqIOManagerHandler*> handler{nullptr};
    ZqSharedPtrT<ZqIOStat> totalStat;
    ZqSharedPtrT<ZqIOStat> clientStat;

    IoThreadBody threadBody{this};
    // Open and Close belong to the owner; this keeps two owners' calls apart.
    std::mutex ownerLock;
    // Guards the asio objects above, which devices read from other threads.
    mutable std::mutex contextLock;
    // Guards the TLS contexts, which sockets take on the dispatcher thread.
    mutable std::mutex tlsLock;
    std::mutex refusedLock;
    std::condition_variable refusedSignal;
    std::deque<std::pair<ZqSharedPtrT<ZqIODevice>, ZqIOEventID>> refused;
};

}  // namespace ZqL::IO
