/*
 * Moves outgoing messages and received bytes between an application handler and a device's
 * serializer chain. A Send is encoded at the top of the chain and TryWrite starts one write; the
 * written event reports the records, releases the write list and calls TryWrite again, so the
 * queue drains itself. The read event hands the decoded records to the handler and arms the next
 * read. The device list pairs each device it takes with a registration at the manager, and gives
 * that count back on removal.
 */
#include "client/io/ZqIODevice.h"

#include <utility>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOManager.h"

namespace ZqL::IO {
namespace {

std::atomic<std::int32_t> g_devicesCreated{0};
std::atomic<std::int32_t> g_devicesDeleted{0};

constexpr std::size_t kDeviceListReserve = 4096;

}  // namespace

// ---- ZqIOStat -----------------------------------------------------------------

void ZqIOStat::CountOpen() {
    opened.fetch_add(1, std::memory_order_relaxed);
    // The count climbs one parent at a time, so parent links must not form a circle. GetParent
    // returns a counted pointer, which keeps the parent alive during the call even if SetParent
    // replaces it meanwhile.
    if (ZqSharedPtrT<ZqIOStat> p = GetParent()) p->CountOpen();
}

void ZqIOStat::CountClose() {
    closed.fetch_add(1, std::memory_order_relaxed);
    if (ZqSharedPtrT<ZqIOStat> p = GetParent()) p->CountClose();
}

void ZqIOStat::AddWritten(unsigned bytes) {
    bytesWritten.fetch_add(bytes, std::memory_order_relaxed);
    writes.fetch_add(1, std::memory_order_relaxed);
    if (ZqSharedPtrT<ZqIOStat> p = GetParent()) p->AddWritten(bytes);
}

void ZqIOStat::AddRead(unsigned bytes) {
    bytesRead.fetch_add(bytes, std::memory_order_relaxed);
    reads.fetch_add(1, std::memory_order_relaxed);
    if (ZqSharedPtrT<ZqIOStat> p = GetParent()) p->AddRead(bytes);
}

void ZqIOStat::Reset() {
    // Resets this object alone; totals already added to the parents stay.
    for (auto* counter : {&opened, &closed, &bytesRead, &bytesWritten, &reads, &writes}) {
        counter->store(0, std::memory_order_relaxed);
    }
}

void ZqIOStat::SetParent(ZqSharedPtrT<ZqIOStat> stat) {
    std::lock_guard<std::mutex> guard(parentLock);
    parent = std::move(stat);
}

ZqSharedPtrT<ZqIOStat> ZqIOStat::GetParent() const {
    std::lock_guard<std::mutex> guard(parentLock);
    return parent;
}

// ---- ZqFileDeviceProperty -----------------------------------------------------

ZqFileDeviceProperty::ZqFileDeviceProperty() {
    AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOBytesSerializer()));
}

ZqFileDeviceProperty::~ZqFileDeviceProperty() = default;

void ZqFileDeviceProperty::AppendSerializer(ZqSharedPtrT<ZqIOSerializer> s) {
    if (!s) return;
    // Only the first serializer appended becomes the bottom. After the constructor, appending A
    // and then B gives, from the top: B, A, bytes.
    if (bottom == nullptr) bottom = s.Get();
    if (top) {
        s->next = top;
        top->prev = s.Get();
    }
    top = std::move(s);
}

// ---- ZqIODevice ---------------------------------------------------------------

ZqIODevice::ZqIODevice(ZqSharedPtrT<ZqIOManager> owner, ZqSharedPtrT<ZqIODeviceProperty> settings)
    : manager(std::move(owner)), property(std::move(settings)) {
    g_devicesCreated.fetch_add(1, std::memory_order_relaxed);
}

ZqIODevice::~ZqIODevice() {
    property.reset();
    g_devicesDeleted.fetch_add(1, std::memory_order_relaxed);
    // Goes last: if this is the final reference to the manager, the manager is destroyed from
    // here, after the settings are released and the deletion is counted.
    manager.reset();
}

std::int32_t ZqIODevice::CreatedCount() {
    return g_devicesCreated.load(std::memory_order_relaxed);
}

std::int32_t ZqIODevice::DeletedCount() {
    return g_devicesDeleted.load(std::memory_order_relaxed);
}

// ---- ZqIOFileDevice -----------------------------------------------------------

ZqIOFileHandler* ZqIOFileDevice::FileHandler() const {
    // Gives null both for no handler and for a handler of another kind, so callers must test the
    // result.
    return dynamic_cast<ZqIOFileHandler*>(GetHandler());
}

ZqIOEndpointHandler* ZqIOFileDevice::EndpointHandler() const {
    return dynamic_cast<ZqIOEndpointHandler*>(GetHandler());
}

bool ZqIOFileDevice::Send(const void* data, int len) {
    ZqIOOutputRecord record{data, len, {}, {}};
    return SendRecord(&record);
}

bool ZqIOFileDevice::Send(const void* data, int len, ZqSharedPtrT<ZqSharedObject> holder) {
    ZqIOOutputRecord record{data, len, std::move(holder), {}};
    return SendRecord(&record);
}

bool ZqIOFileDevice::Send(ZqSharedPtrT<ZqSharedObject> message,
                          ZqSharedPtrT<ZqSharedObject> holder) {
    ZqIOOutputRecord record{nullptr, 0, std::move(holder), std::move(message)};
    return SendRecord(&record);
}

bool ZqIOFileDevice::Send(ZqSharedPtrT<ZqSharedObject> message) {
    ZqIOOutputRecord record{nullptr, 0, {}, std::move(message)};
    return SendRecord(&record);
}

bool ZqIOFileDevice::SendRecord(ZqIOOutputRecord* record) {
    ZqFileDeviceProperty* chain = GetSerializer();
    // False here means nothing was encoded. False from TryWrite below comes after Encode has run,
    // so it does not mean that the message was dropped: it may be waiting for the transport to
    // open.
    if (chain == nullptr || !chain->top) return false;
    ZqIORequest req{record, kZqIORequestOutputRecord};
    chain->top->Encode(&req);
    return TryWrite();
}

bool ZqIOFileDevice::TryWrite() {
    ZqIOFileHandler* handler = FileHandler();
    if (handler == nullptr) return false;
    ZqFileDeviceProperty* chain = GetSerializer();
    // Answering true is enough, because CompleteWrite calls TryWrite again and picks up what was
    // queued in the meantime.
    if (chain->bottom->GetWriting(nullptr) != 0) return true;  // a write is in flight
    if (!CanStartWrite()) return false;
    if (chain->top->GetPending(nullptr) == 0) {
        // Runs inside the caller's TryWrite, so a handler that sends from here re-enters this
        // method.
        handler->OnSendIdle();
        return true;
    }
    // Must come before StartWrite, which writes the ranges already listed as being written.
    if (!chain->top->BeginWrite()) return false;
    StartWrite();
    return true;
}

void ZqIOFileDevice::StartReadOnce() {
    // Only CompleteRead clears the flag, so further calls do nothing until the read event has been
    // handled.
    if (reading) return;
    reading = true;
    StartRead();
}

void ZqIOFileDevice::HandleEvent(ZqIOEventID id) {
    if (id == IOEventWritten) {
        CompleteWrite(true);
    } else if (id == IOEventRead) {
        CompleteRead();
    }
}

void ZqIOFileDevice::CompleteWrite(bool delivered) {
    ZqFileDeviceProperty* chain = GetSerializer();
    if (delivered) {
        ZqIORequest req;
        chain->top->GetWriting(&req);
        if (req.kind == kZqIORequestOutputRecords && req.ptr != nullptr) {
            auto& records = *static_cast<std::vector<ZqIOOutputRecord>*>(req.ptr);
            for (ZqIOOutputRecord& record : records) {
                // Looked up again for each record, since OnSent may detach the handler; the
                // remaining records then go unreported.
                ZqIOFileHandler* handler = FileHandler();
                if (handler == nullptr) break;
                handler->OnSent(&record);
            }
        }
    }
    // Follows the loop, which still reads records from the writing list, and precedes TryWrite,
    // which would otherwise see a write in flight and start nothing.
    chain->top->WriteDone();
    if (GetHandler() != nullptr) TryWrite();
}

void ZqIOFileDevice::CompleteRead() {
    // Cleared first, or the StartReadOnce below would return without arming a read.
    reading = false;
    bool more = true;
    ZqFileDeviceProperty* chain = GetSerializer();
    if (FileHandler() != nullptr) {
        for (ZqIORecord* item = chain->top->FirstInput(); item != nullptr;
             item = chain->top->NextInput(item)) {
            ZqIOFileHandler* handler = FileHandler();
            if (handler == nullptr) break;
            handler->OnInput(item, &more);
        }
    }
    // Armed even without a handler. The next read may already be under way when OnInputDone runs.
    StartReadOnce();
    if (ZqIOFileHandler* handler = FileHandler()) handler->OnInputDone();
}

// ---- ZqIODeviceHandler --------------------------------------------------------

ZqIODeviceHandler::~ZqIODeviceHandler() {
    if (device && device->GetProperty()) device->GetProperty()->ClearHandler(this);
}

boost::system::error_code ZqIODeviceHandler::Attach(ZqSharedPtrT<ZqIODevice> d) {
    if (device || !d || d->GetProperty() == nullptr) {
        return ZqMakeError(kZqErrorInvalidArgument);
    }
    device = std::move(d);
    // Set before Open, so that events raised by the opening already find this handler. The device
    // stays held whatever Open returns.
    device->GetProperty()->SetHandler(this);
    return device->Open();
}

void ZqIODeviceHandler::Detach() {
    if (!device) return;
    ZqSharedPtrT<ZqIODevice> d = std::move(device);
    // The handler is cleared before Close, so events of the closing no longer reach it. The local
    // pointer keeps the device alive until Close returns.
    d->GetProperty()->ClearHandler(this);
    d->Close();
}

bool ZqIODeviceHandler::Close() {
    // The guard starts at 0: the first call takes it to -1 and closes, the second to -2 and only
    // returns true. A first call without a device uses the guard up as well.
    if (closeGuard.fetch_sub(1) - 1 == -1 && device) return device->Close();
    return true;
}

ZqIOFileDevice* ZqIODeviceHandler::FileDevice() const {
    return dynamic_cast<ZqIOFileDevice*>(device.Get());
}

bool ZqIODeviceHandler::Send(const void* data, int len) {
    ZqIOFileDevice* d = FileDevice();
    return d != nullptr && d->Send(data, len);
}

bool ZqIODeviceHandler::Send(const void* data, int len, ZqSharedPtrT<ZqSharedObject> holder) {
    ZqIOFileDevice* d = FileDevice();
    return d != nullptr && d->Send(data, len, std::move(holder));
}

bool ZqIODeviceHandler::Send(ZqSharedPtrT<ZqSharedObject> message,
                             ZqSharedPtrT<ZqSharedObject> holder) {
    ZqIOFileDevice* d = FileDevice();
    return d != nullptr && d->Send(std::move(message), std::move(holder));
}

bool ZqIODeviceHandler::Send(ZqSharedPtrT<ZqSharedObject> message) {
    ZqIOFileDevice* d = FileDevice();
    return d != nullptr && d->Send(std::move(message));
}

bool ZqIODeviceHandler::TryWrite() {
    ZqIOFileDevice* d = FileDevice();
    return d != nullptr && d->TryWrite();
}

bool ZqIODeviceHandler::StartReadOnce() {
    ZqIOFileDevice* d = FileDevice();
    if (d == nullptr) return false;
    d->StartReadOnce();
    return true;
}

// ---- ZqEndpointDeviceList -----------------------------------------------------

ZqEndpointDeviceList::ZqEndpointDeviceList() {
    devices.reserve(kDeviceListReserve);
}

ZqEndpointDeviceList::~ZqEndpointDeviceList() = default;

bool ZqEndpointDeviceList::Add(ZqSharedPtrT<ZqIODevice> device) {
    if (!device || device->GetManager() == nullptr) return false;
    std::lock_guard<std::mutex> guard(lock);
    // Registering under the list's lock keeps the count and the list in step.
    if (!device->GetManager()->RegisterDevice()) return false;
    // The size before the push is the slot the device is about to get.
    device->SetIndex(static_cast<int>(devices.size()));
    devices.push_back(std::move(device));
    return true;
}

void ZqEndpointDeviceList::Remove(ZqIODevice* device) {
    if (device == nullptr) return;
    // Declared outside the locked block, so the list's reference is dropped with the lock free and
    // the device is still valid for the DeviceClosed call.
    ZqSharedPtrT<ZqIODevice> removed;
    {
        std::lock_guard<std::mutex> guard(lock);
        const int index = device->GetIndex();
        // The slot must hold this very device. A second Remove finds index -1 and returns, so the
        // manager's count drops once per device.
        if (index < 0 || static_cast<std::size_t>(index) >= devices.size() ||
            devices[static_cast<std::size_t>(index)].Get() != device) {
            return;
        }
        const auto slot = static_cast<std::size_t>(index);
        removed = std::move(devices[slot]);
        // Removing B from A, B, C, D moves D into slot 1 and leaves A, D, C. The last entry skips
        // this step, as its slot is simply popped.
        if (slot + 1 != devices.size()) {
            devices[slot] = std::move(devices.back());
            devices[slot]->SetIndex(index);
        }
        devices.pop_back();
        device->SetIndex(-1);
    }
    // Outside the lock: this may run the manager's close state machine.
    if (ZqIOManager* m = device->GetManager()) m->DeviceClosed();
}

void ZqEndpointDeviceList::CloseAll() {
    std::vector<ZqSharedPtrT<ZqIODevice>> listed;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Works on a copy because Close runs without the lock: a Remove during it would need the
        // same mutex and would reorder the entries.
        listed = devices;
    }
    for (auto& device : listed) device->Close();
}

std::size_t ZqEndpointDeviceList::Size() const {
    std::lock_guard<std::mutex> guard(lock);
    return devices.size();
}

ZqSharedPtrT<ZqIODevice> ZqEndpointDeviceList::GetAt(std::size_t i) const {
    std::lock_guard<std::mutex> guard(lock);
    // An index past the end gives an empty pointer, which callers must expect since a Remove may
    // come between Size and GetAt.
    return i < devices.size() ? devices[i] : ZqSharedPtrT<ZqIODevice>();
}

}  // namespace ZqL::IO
