#pragma once
// The device model of the IO layer: device events, statistics, device
// properties, devices, their handlers and the device list.
//
// Transport callbacks run on the IO manager's IO threads; every device event
// is carried to the owner's one dispatcher thread and handled there, together
// with sending, write bookkeeping, handler calls and the re-arming of reads.
// Only one read and one write are in flight per device.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <boost/system/error_code.hpp>

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqIOSerializer.h"

namespace ZqL::IO {

class ZqIOManager;
class ZqIODeviceHandler;
class ZqIOFileHandler;
class ZqIOEndpointHandler;

enum ZqIOEventID : std::int32_t {
    IOEventConnected = 0,
    IOEventAccepted = 1,
    IOEventWritten = 2,
    IOEventRead = 3,
    IOEventTlsClientReady = 4,
    IOEventTlsServerReady = 5,
    IOEventClose = 6,
    IOEventClosed = 7,
    IOEventTimeout = 8,
};

// Traffic counters. Every count also reaches all ancestors. The counters are
// diagnostics: relaxed atomics, no ordering between them.
class ZqIOStat : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    // Kinds: one socket, one listener, all client sockets, everything of a manager.
    enum Kind : int { kSocket = 0, kListener = 1, kClients = 2, kTotal = 3 };

    explicit ZqIOStat(int statKind = kSocket) : kind(statKind) {}

    virtual void CountOpen();
    virtual void CountClose();
    virtual void AddWritten(unsigned bytes);
    virtual void AddRead(unsigned bytes);
    virtual void Reset();

    void SetParent(ZqSharedPtrT<ZqIOStat> stat);
    ZqSharedPtrT<ZqIOStat> GetParent() const;
    int GetKind() const { return kind; }
    std::uint64_t GetOpened() const { return opened.load(std::memory_order_relaxed); }
    std::uint64_t GetClosed() const { return closed.load(std::memory_order_relaxed); }
    std::uint64_t GetBytesRead() const { return bytesRead.load(std::memory_order_relaxed); }
    std::uint64_t GetBytesWritten() const { return bytesWritten.load(std::memory_order_relaxed); }
    std::uint64_t GetReads() const { return reads.load(std::memory_order_relaxed); }
    std::uint64_t GetWrites() const { return writes.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> opened{0};
    std::atomic<std::uint64_t> closed{0};
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> bytesWritten{0};
    std::atomic<std::uint64_t> reads{0};
    std::atomic<std::uint64_t> writes{0};
    int kind;
    mutable std::mutex parentLock;
    ZqSharedPtrT<ZqIOStat> parent;
};

// What a device is and which handler it talks to.
class ZqIODeviceProperty : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    enum DeviceType : int { kFile = 0, kSocket = 1, kListener = 2 };

    virtual int GetDeviceType() = 0;

    ZqIODeviceHandler* GetHandler() const { return handler.load(std::memory_order_acquire); }
    void SetHandler(ZqIODeviceHandler* h) { handler.store(h, std::memory_order_release); }
    // Clears the handler only while it is still `expected`.
    void ClearHandler(ZqIODeviceHandler* expected) {
        handler.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

private:
    std::atomic<ZqIODeviceHandler*> handler{nullptr};
};

// The settings of a device with a serializer chain. A new chain holds the
// raw-bytes serializer; each appended serializer sits above the previous one.
class ZqFileDeviceProperty : public ZqIODeviceProperty {
public:
    ZqFileDeviceProperty();
    ~ZqFileDeviceProperty() override;

    void AppendSerializer(ZqSharedPtrT<ZqIOSerializer> s);

    ZqIOSerializer* bottom = nullptr;
    ZqSharedPtrT<ZqIOSerializer> top;
};

class ZqIODevice : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    ZqIODevice(ZqSharedPtrT<ZqIOManager> manager, ZqSharedPtrT<ZqIODeviceProperty> property);
    ~ZqIODevice() override;

    // Starts the device (connect, listen, open the file).
    virtual boost::system::error_code Open() = 0;
    // Asks the device to close; the closing may finish later.
    virtual bool Close() = 0;
    // Dispatcher thread.
    virtual void HandleEvent(ZqIOEventID /*id*/) {}
    // IO thread, for work posted through ZqIOManager::Post.
    virtual void Perform(int /*op*/) {}
    virtual ZqIOStat* GetStat() { return nullptr; }

    ZqIOManager* GetManager() const { return manager.Get(); }
    ZqIODeviceProperty* GetProperty() const { return property.Get(); }
    ZqIODeviceHandler* GetHandler() const { return property ? property->GetHandler() : nullptr; }
    // Position in its device list; -1 when not listed. Changed by the list
    // under its lock.
    int GetIndex() const { return index.load(std::memory_order_relaxed); }
    void SetIndex(int i) { index.store(i, std::memory_order_relaxed); }

    // Process-wide counts of devices created and deleted.
    static std::int32_t CreatedCount();
    static std::int32_t DeletedCount();

protected:
    ZqSharedPtrT<ZqIOManager> manager;
    ZqSharedPtrT<ZqIODeviceProperty> property;

private:
    std::atomic<int> index{-1};
};

// The data path shared by sockets and files: encode and queue outgoing
// messages, one write at a time; decode received bytes into input records,
// hand them to the handler, re-arm the read.
class ZqIOFileDevice : public ZqIODevice {
public:
    using ZqIODevice::ZqIODevice;

    // Events 2 and 3; other ids are the subclass's.
    void HandleEvent(ZqIOEventID id) override;
    // Writes the ranges the bottom serializer lists as being written.
    virtual void StartWrite() = 0;
    virtual void StartRead() = 0;

    // Dispatcher thread. The caller keeps `data` alive until OnSent.
    bool Send(const void* data, int len);
    bool Send(const void* data, int len, ZqSharedPtrT<ZqSharedObject> holder);
    bool Send(ZqSharedPtrT<ZqSharedObject> message, ZqSharedPtrT<ZqSharedObject> holder);
    bool Send(ZqSharedPtrT<ZqSharedObject> message);
    bool SendRecord(ZqIOOutputRecord* record);
    // Starts a write when none is in flight and something waits. False when
    // no handler is attached or nothing could be started.
    bool TryWrite();
    void StartReadOnce();

    ZqFileDeviceProperty* GetSerializer() const {
        return static_cast<ZqFileDeviceProperty*>(property.Get());
    }

protected:
    // False while the transport cannot take a write (not open yet, or
    // closed): records then wait in the queue instead of in a write that
    // would never complete.
    virtual bool CanStartWrite() { return true; }
    // The body of event 2. Records are reported with OnSent only when
    // `delivered`; the write list is released in any case, also when no
    // handler is attached, so no write stays in flight for ever.
    void CompleteWrite(bool delivered);
    // The body of event 3.
    void CompleteRead();
    ZqIOFileHandler* FileHandler() const;
    ZqIOEndpointHandler* EndpointHandler() const;

private:
    bool reading = false;
};

// The application's side of one device.
class ZqIODeviceHandler {
public:
    ZqIODeviceHandler() = default;
    ZqIODeviceHandler(const ZqIODeviceHandler&) = delete;
    ZqIODeviceHandler& operator=(const ZqIODeviceHandler&) = delete;
    // Releases the device without closing it; a device still pointing at this
    // handler forgets it.
    virtual ~ZqIODeviceHandler();

    // Keeps the device, becomes its handler and opens it. kZqErrorInvalidArgument
    // when a device is already held or none is given.
    boost::system::error_code Attach(ZqSharedPtrT<ZqIODevice> device);
    // Forgets the device and asks it to close.
    void Detach();
    // Acts once: the first call asks the device to close.
    bool Close();

    bool Send(const void* data, int len);
    bool Send(const void* data, int len, ZqSharedPtrT<ZqSharedObject> holder);
    bool Send(ZqSharedPtrT<ZqSharedObject> message, ZqSharedPtrT<ZqSharedObject> holder);
    bool Send(ZqSharedPtrT<ZqSharedObject> message);
    bool TryWrite();
    bool StartReadOnce();

    ZqSharedPtrT<ZqIODevice> GetDevice() const { return device; }

protected:
    ZqSharedPtrT<ZqIODevice> device;
    std::atomic<int> closeGuard{0};

private:
    ZqIOFileDevice* FileDevice() const;
};

class ZqIOFileHandler : public ZqIODeviceHandler {
public:
    // One input record (for message chains a ZqIOMessageRecord of type 7).
    virtual void OnInput(ZqIORecord* /*item*/, bool* /*more*/) {}
    // After the last input record of one read.
    virtual void OnInputDone() {}
    // For each record whose bytes were written.
    virtual void OnSent(ZqIOOutputRecord* /*item*/) {}
    // TryWrite found nothing to send.
    virtual void OnSendIdle() {}
};

class ZqIOEndpointHandler : public ZqIOFileHandler {
public:
    virtual void OnOpen(boost::system::error_code* /*error*/, bool* /*more*/) {}
    virtual void OnClose(boost::system::error_code* /*error*/) {}
};

// The open sockets of a manager (or of a listener). Order is not kept.
class ZqEndpointDeviceList : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    ZqEndpointDeviceList();
    ~ZqEndpointDeviceList() override;

    // False when the device's manager is not open.
    bool Add(ZqSharedPtrT<ZqIODevice> device);
    // Moves the last entry into the device's slot; tells the manager that a
    // device is gone. A device that is not listed changes nothing.
    void Remove(ZqIODevice* device);
    // Asks every listed device to close, index 0 upward.
    void CloseAll();
    std::size_t Size() const;
    ZqSharedPtrT<ZqIODevice> GetAt(std::size_t i) const;

private:
    mutable std::mutex lock;
    std::vector<ZqSharedPtrT<ZqIODevice>> devices;
};

}  // namespace ZqL::IO
