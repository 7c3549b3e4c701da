/*
 * Runs the asio context and its IO threads, routes events to the handler that dispatches them, and
 * builds the devices. The state goes from closed to open, then through close signalled, closing
 * devices, devices gone and stopped back to closed; the closing steps up to stopped are
 * compare-and-swap moves, so each happens once per opening. RaiseEvent passes events on and keeps
 * those the handler refuses, and Close works these off itself while it waits for the stop. The
 * count of open devices includes one for the manager, and its fall to zero while closing lets the
 * IO threads end.
 */
#include "client/io/ZqIOManager.h"

#include <boost/asio/post.hpp>

#include "client/foundation/ZqStringUtil.h"
#include "client/io/ZqAsyncFile.h"
#include "client/io/ZqAsyncSSLSocket.h"
#include "client/io/ZqAsyncSocket.h"
#include "client/io/ZqIOAsio.h"
#include "client/io/ZqIOProtoBufSerializer.h"
#include "client/io/ZqIOSSLContext.h"
#include "client/io/ZqIOSocketProperty.h"
#include "client/io/ZqSocketListener.h"

namespace ZqL::IO {

ZqIOManager::ZqIOManager()
    : totalStat(new ZqIOStat(ZqIOStat::kTotal)), clientStat(new ZqIOStat(ZqIOStat::kClients)) {
    // Whatever is counted for client sockets thereby reaches the manager's total too.
    clientStat->SetParent(totalStat);
}

ZqIOManager::~ZqIOManager() {
    // Comes first, so that a moving clock no longer calls into an object being destroyed.
    vexa::platform::RemoveClockObserver(this);
    // The owner closes first. IO threads of a manager that was never closed
    // are stopped and joined here rather than left running.
    if (!threads.empty()) {
        {
            std::lock_guard<std::mutex> guard(contextLock);
            workGuard.reset();
            // stop() makes run() return without finishing queued work, unlike Close, which only
            // releases the work guard and lets the work run out.
            if (ioContext) ioContext->stop();
        }
        // Joined without contextLock, because a thread that is just starting needs that lock in
        // GetIoContext before it can run and end.
        for (auto& thread : threads) thread->Wait();
        threads.clear();
    }
}

void ZqIOManager::OnClockMoved() {
    // A timer due before every other one re-arms the loop's wake-up, which then looks at every
    // timer against the clock.
    std::shared_ptr<boost::asio::io_context> context = GetIoContext();
    if (!context || context->stopped()) return;
    boost::asio::post(*context, [loop = context.get()] {
        auto nudge = std::make_shared<ZqIOTimer>(*loop);
        // The earliest possible time is never after now, so the wait traits return zero and the
        // timer is due at once.
        nudge->expires_at(ZqIOTimerClock::time_point::min());
        // The handler holds the timer; without that reference it would be destroyed on return and
        // its wait cancelled.
        nudge->async_wait([nudge](const boost::system::error_code&) {});
    });
}

void ZqIOManager::IoThreadBody::Run() {
    // This copy keeps the context alive until run() returns, which happens once the work guard is
    // gone and no work is left, or on stop().
    std::shared_ptr<boost::asio::io_context> context = owner->GetIoContext();
    if (context) context->run();
}

bool ZqIOManager::Open(ZqIOManagerHandler* h, int threadCount, bool keep, int priority) {
    std::lock_guard<std::mutex> owner(ownerLock);
    if (GetState() != kClosed) return false;
    // Without a handler the manager serves as its own, a case RaiseEvent recognises by comparing
    // with `this`.
    handler.store(h ? h : this, std::memory_order_release);
    keepFlag = keep;
    {
        std::lock_guard<std::mutex> guard(contextLock);
        ioContext = std::make_shared<boost::asio::io_context>();
        strand = std::make_shared<ZqIOStrand>(*ioContext);
        // Needed before the threads start: run() on a context without work would return at once
        // and the threads would end.
        workGuard = std::make_shared<ZqIOWorkGuard>(*ioContext);
    }
    // Set before RegisterDevice below, which refuses in any other state.
    SetState(kOpen);
    for (int i = 0; i < threadCount; ++i) {
        ZqSharedPtrT<ZqThread> thread(new ZqThread(priority));
        // A thread that fails to start is left out and Open still returns true. With no threads at
        // all, the caller drives the context through Run.
        if (thread->Start(&threadBody)) threads.push_back(thread);
    }
    threadsRunning.store(!threads.empty(), std::memory_order_release);
    vexa::platform::AddClockObserver(this);
    // The manager's own count. It keeps the total above zero until OnIOEvent gives it back after
    // asking the devices to close.
    RegisterDevice();
    return true;
}

void ZqIOManager::CloseSignal() {
    if (!MoveState(kOpen, kCloseSignalled)) return;
    ZqDebugTrace("ZqIOManager::Closing Signal\n");
    // An event without a device concerns the manager itself.
    RaiseEvent({}, IOEventClose);
}

void ZqIOManager::Close() {
    std::lock_guard<std::mutex> owner(ownerLock);
    if (GetState() == kClosed) return;
    CloseSignal();
    ZqDebugTrace("ZqIOManager::Close Cleanup\n");
    std::pair<ZqSharedPtrT<ZqIODevice>, ZqIOEventID> event;
    if (threads.empty()) {
        // Nothing runs the IO; handle what was refused and go no further.
        while (TakeRefused(&event)) OnIOEvent(this, std::move(event.first), event.second);
    } else {
        std::unique_lock<std::mutex> lock(refusedLock);
        for (;;) {
            if (!refused.empty()) {
                event = std::move(refused.front());
                refused.pop_front();
                // Handled without the lock, because OnIOEvent takes it to announce the stop and a
                // refused event takes it to be queued.
                lock.unlock();
                OnIOEvent(this, std::move(event.first), event.second);
                // Released before locking again, so that a device whose last reference this is
                // does not get destroyed under the lock.
                event.first.reset();
                lock.lock();
                continue;
            }
            // Checked under refusedLock. The stop sets the state first and then takes this lock to
            // notify, so the wake-up cannot fall between this check and the wait.
            if (GetState() == kStopped) break;
            refusedSignal.wait(lock);
        }
    }
    for (auto& thread : threads) thread->Wait();
    threads.clear();
    threadsRunning.store(false, std::memory_order_release);
    vexa::platform::RemoveClockObserver(this);
    // Events refused after the stop have nothing left to do.
    {
        std::lock_guard<std::mutex> lock(refusedLock);
        refused.clear();
    }
    // Only a completed stop leads back to closed, the one state from which Open starts again.
    if (GetState() == kStopped) SetState(kClosed);
}

bool ZqIOManager::OnIOEvent(ZqIOManager*, ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id) {
    if (device) {
        device->HandleEvent(id);
        return true;
    }
    if (id == IOEventClose && MoveState(kCloseSignalled, kClosingDevices)) {
        ZqDebugTrace("ZqIOManager::Closing sockets %d in %d, created %d, deleted %d\n",
                     openDevices.load(), static_cast<int>(devices.Size()),
                     static_cast<int>(ZqIODevice::CreatedCount()),
                     static_cast<int>(ZqIODevice::DeletedCount()));
        devices.CloseAll();
        // Gives back the manager's own count, after CloseAll, so the count cannot reach zero while
        // the list is still being walked. With no devices listed, this call is the one that takes
        // it from 1 to 0.
        DeviceClosed();
        return true;
    }
    if (id == IOEventClosed && MoveState(kDevicesGone, kStopped)) {
        {
            std::lock_guard<std::mutex> guard(contextLock);
            // Lets run() return once the outstanding work is finished.
            workGuard.reset();
        }
        ZqDebugTrace("ZqIOManager::Closed\n");
        // Wakes a Close waiting for the stop.
        std::lock_guard<std::mutex> lock(refusedLock);
        refusedSignal.notify_all();
        // False is returned for this last event alone; the other paths return true.
        return false;
    }
    return true;
}

bool ZqIOManager::RaiseEvent(ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id) {
    ZqIOManagerHandler* h = GetHandler();
    if (h == nullptr) return false;
    if (h == this) {
        // Without a handler the device's events run on the strand its completions run on, so
        // that a close from the owner's thread and a read ending on an IO thread never touch
        // one socket at once. Without IO threads there is only the caller's.
        std::shared_ptr<ZqIOStrand> onStrand = GetStrand();
        // Already being on the strand means no other strand work runs at the same time, so the
        // event is handled directly below instead of being posted.
        if (device && onStrand && threadsRunning.load(std::memory_order_acquire) &&
            !onStrand->running_in_this_thread()) {
            // The device holds this manager.
            boost::asio::post(*onStrand, [this, device = std::move(device), id]() mutable {
                RaiseIOEvent(this, std::move(device), id);
            });
            return true;
        }
        return RaiseIOEvent(this, std::move(device), id);
    }
    // The handler gets a copy of the pointer, so that a refused event still has its device to be
    // queued with.
    if (h->RaiseIOEvent(this, device, id)) return true;
    KeepRefused(std::move(device), id);
    return false;
}

void ZqIOManager::KeepRefused(ZqSharedPtrT<ZqIODevice> device, ZqIOEventID id) {
    std::lock_guard<std::mutex> lock(refusedLock);
    refused.emplace_back(std::move(device), id);
    // Wakes a Close that is waiting for something to handle.
    refusedSignal.notify_all();
}

bool ZqIOManager::TakeRefused(std::pair<ZqSharedPtrT<ZqIODevice>, ZqIOEventID>* event) {
    std::lock_guard<std::mutex> lock(refusedLock);
    if (refused.empty()) return false;
    *event = std::move(refused.front());
    refused.pop_front();
    return true;
}

void ZqIOManager::Post(ZqSharedPtrT<ZqIODevice> device, int op) {
    // Once the IO threads are ending nothing would run the work, and the
    // device it holds would keep this manager alive for ever.
    const int now = GetState();
    if (now == kClosed || now == kStopped) return;
    std::shared_ptr<boost::asio::io_context> context = GetIoContext();
    if (!context || !device) return;
    // Goes to the context and not to the strand, so with several IO threads two pieces of work,
    // even for one device, may run at the same time. The handler holds the device until Perform
    // has returned.
    boost::asio::post(*context, [device = std::move(device), op]() mutable {
        device->Perform(op);
        device.reset();
    });
}

bool ZqIOManager::RegisterDevice() {
    if (GetState() != kOpen) return false;
    openDevices.fetch_add(1);
    return true;
}

void ZqIOManager::DeviceClosed() {
    // fetch_sub returns the old value, hence the - 1. With two sockets the count is 3 and falls to
    // 2, 1 and 0 as both leave and the manager gives back its own; the last step raises the closed
    // event. Reaching zero in another state moves nothing.
    if (openDevices.fetch_sub(1) - 1 == 0 && MoveState(kClosingDevices, kDevicesGone)) {
        ZqDebugTrace("ZqIOManager::Closed Signal\n");
        RaiseEvent({}, IOEventClosed);
    }
}

std::size_t ZqIOManager::Run() {
    std::shared_ptr<boost::asio::io_context> context;
    {
        std::lock_guard<std::mutex> owner(ownerLock);
        // A manager with its own threads does not lend its loop to the caller. The lock is
        // released before run(), which may last long and would otherwise block Close.
        if (!threads.empty()) return 0;
        context = GetIoContext();
    }
    return context ? context->run() : 0;
}

std::shared_ptr<boost::asio::io_context> ZqIOManager::GetIoContext() const {
    std::lock_guard<std::mutex> guard(contextLock);
    // The caller's copy stays valid even if a later Open replaces the context.
    return ioContext;
}

std::shared_ptr<ZqIOStrand> ZqIOManager::GetStrand() const {
    std::lock_guard<std::mutex> guard(contextLock);
    return strand;
}

ZqSharedPtrT<ZqIOSSLContext> ZqIOManager::GetServerTls() const {
    std::lock_guard<std::mutex> guard(tlsLock);
    return serverTls;
}

ZqSharedPtrT<ZqIOSSLContext> ZqIOManager::GetClientTls() const {
    std::lock_guard<std::mutex> guard(tlsLock);
    return clientTls;
}

bool ZqIOManager::InitClientTls(const std::string& path) {
    return InitTls(clientTls, ZqIOSSLContext::kClient, path);
}

bool ZqIOManager::InitServerTls(const std::string& path) {
    return InitTls(serverTls, ZqIOSSLContext::kServer, path);
}

bool ZqIOManager::InitTls(ZqSharedPtrT<ZqIOSSLContext>& held, std::int32_t mode,
                          const std::string& path) {
    // `held` is one of the two TLS members, and this lock guards both.
    std::lock_guard<std::mutex> guard(tlsLock);
    // Once a context is held, a further call succeeds without looking at the path.
    if (held) return true;
    ZqSharedPtrT<ZqIOSSLContext> context(new ZqIOSSLContext(ZqSharedPtrT<ZqIOManager>(this), mode));
    // A true result means failure here. Nothing is stored then, so the call can be repeated with
    // another path.
    if (context->SetCertificateFile(path)) return false;
    held = context;
    return true;
}

std::size_t ZqIOManager::GetThreadCount() const {
    return threads.size();
}

void ZqIOManager::SetState(int value) {
    state.store(value, std::memory_order_release);
}

bool ZqIOManager::MoveState(int from, int to) {
    // On failure the exchange writes the current state into `from`, which is a local copy, so
    // callers only learn that the move did not happen.
    return state.compare_exchange_strong(from, to, std::memory_order_acq_rel);
}

// ---- factories ----------------------------------------------------------------

ZqSharedPtrT<ZqIODevice> ZqIOManager::MakeClientSocket(ZqSharedPtrT<ZqIODeviceProperty> property,
                                                       bool tls) {
    if (GetState() != kOpen || !property) return {};
    ZqSharedPtrT<ZqIODevice> socket;
    if (tls) {
        ZqSharedPtrT<ZqIOSSLContext> context = GetClientTls();
        // TLS sockets need an earlier successful InitClientTls.
        if (!context) return {};
        static_cast<ZqAsyncSocketProperty*>(property.Get())->SetSSLContext(context);
        socket = new ZqAsyncSSLSocket(ZqSharedPtrT<ZqIOManager>(this), property);
    } else {
        socket = new ZqAsyncSocket(ZqSharedPtrT<ZqIOManager>(this), property);
    }
    // Registration checks the state again, so a close that began after the first check gets no new
    // socket; the one just built is released on return.
    if (!devices.Add(socket)) return {};
    return socket;
}

ZqSharedPtrT<ZqIODevice> ZqIOManager::CreateProtoBufClientSocket(const std::string& address,
                                                                 bool tls) {
    ZqSharedPtrT<ZqClientSocketProperty> property(new ZqClientSocketProperty());
    property->SetAddress(address);
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOProtoBufSerializer()));
    // Appended last and therefore the top, where SendRecord enters the chain; swapping the two
    // lines would change which serializer gets a message first.
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return MakeClientSocket(property, tls);
}

ZqSharedPtrT<ZqIODevice> ZqIOManager::CreateRawClientSocket(const std::string& address, bool tls) {
    ZqSharedPtrT<ZqClientSocketProperty> property(new ZqClientSocketProperty());
    property->SetAddress(address);
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return MakeClientSocket(property, tls);
}

ZqSharedPtrT<ZqIODevice> ZqIOManager::CreateListener(const std::string& address) {
    // Without running IO threads no accept could ever complete.
    if (GetState() != kOpen) return {};
    ZqSharedPtrT<ZqSocketListenerProperty> property(new ZqSocketListenerProperty());
    property->SetAddress(address);
    // Unlike a client socket, the listener is not put into `devices` here, and neither is the file
    // device below.
    return ZqSharedPtrT<ZqIODevice>(
        new ZqSocketListener(ZqSharedPtrT<ZqIOManager>(this), property));
}

ZqSharedPtrT<ZqIODevice> ZqIOManager::CreateAsyncFile(const char* path) {
    // A file device posts its reads to the IO threads, so a manager that is
    // closing or closed could never serve it.
    if (GetState() != kOpen) return {};
    ZqSharedPtrT<ZqAsyncFileProperty> property(new ZqAsyncFileProperty());
    property->SetPath(path);
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return ZqSharedPtrT<ZqIODevice>(new ZqAsyncFile(ZqSharedPtrT<ZqIOManager>(this), property));
}

}  // namespace ZqL::IO
