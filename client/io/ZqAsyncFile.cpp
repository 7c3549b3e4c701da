/*
 * Turns blocking file access into event-driven device operations. StartWrite and StartRead only
 * post an operation to the manager; Perform later carries it out and raises IOEventWritten or
 * IOEventRead. For a write the outcome travels to HandleEvent in writeDelivered, while a read is
 * decoded into the serializer chain before its event is raised. fileLock covers opening, closing
 * and each use of the file in Perform, but not the decoding.
 */
#include "client/io/ZqAsyncFile.h"

#include <cerrno>
#include <utility>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOManager.h"

namespace ZqL::IO {

ZqAsyncFile::ZqAsyncFile(ZqSharedPtrT<ZqIOManager> owner, ZqSharedPtrT<ZqIODeviceProperty> settings)
    : ZqIOFileDevice(std::move(owner), std::move(settings)) {}

ZqAsyncFile::~ZqAsyncFile() {
    for (ZqIOSerializer* s = GetSerializer()->top.Get(); s != nullptr; s = s->next.Get()) {
        s->Reset();
    }
    file.Close();
}

ZqAsyncFileProperty* ZqAsyncFile::Settings() const {
    return static_cast<ZqAsyncFileProperty*>(property.Get());
}

boost::system::error_code ZqAsyncFile::Open() {
    std::lock_guard<std::mutex> guard(fileLock);
    return file.Open(Settings()->GetOpenMode(), Settings()->GetPath().c_str());
}

bool ZqAsyncFile::Close() {
    std::lock_guard<std::mutex> guard(fileLock);
    file.Close();
    return true;
}

void ZqAsyncFile::StartWrite() {
    // Without a handler nothing is posted, so no event follows. The shared pointer passed along
    // holds the device for the posted operation.
    if (GetHandler() != nullptr) manager->Post(ZqSharedPtrT<ZqIODevice>(this), kWrite);
}

void ZqAsyncFile::StartRead() {
    if (GetHandler() != nullptr) manager->Post(ZqSharedPtrT<ZqIODevice>(this), kRead);
}

void ZqAsyncFile::Perform(int op) {
    ZqFileDeviceProperty* chain = GetSerializer();
    if (op == kWrite) {
        ZqIORequest req;
        chain->bottom->GetWriting(&req);
        bool delivered = true;
        if (req.kind == kZqIORequestBuffers && req.ptr != nullptr) {
            std::lock_guard<std::mutex> guard(fileLock);
            for (const ZqIOBuffer& range : *static_cast<std::vector<ZqIOBuffer>*>(req.ptr)) {
                if (range.data == nullptr || range.len <= 0) continue;
                // A failed range does not stop the ones after it, but the write as a whole then
                // counts as undelivered.
                if (!file.Write(range.data, static_cast<unsigned>(range.len))) delivered = false;
            }
        }
        writeDelivered = delivered;
        manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventWritten);
    } else if (op == kRead) {
        unsigned n;
        boost::system::error_code error;
        {
            std::lock_guard<std::mutex> guard(fileLock);
            // Cleared so that an error left by an earlier call is not taken for the cause of a
            // read that returns 0 bytes.
            errno = 0;
            n = file.Read(readBuffer, kZqAsyncFileReadSize);
            if (n == 0) error = ZqLastError();
        }
        ZqIORecord record;
        record.type = kZqIORecordRead;
        record.data = readBuffer;
        record.len = static_cast<int>(n);
        if (n > 0) {
            record.state = kZqIORecordDelivered;
        } else {
            record.state = kZqIORecordEnded;
            record.SetError(error ? error : ZqMakeError(kZqErrorNoData));
        }
        chain->bottom->ClearInput();
        // The record points into readBuffer, so it is decoded before the event can lead to another
        // read that overwrites the buffer.
        chain->bottom->Decode(&record);
        manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventRead);
    }
}

void ZqAsyncFile::HandleEvent(ZqIOEventID id) {
    if (id == IOEventWritten) {
        CompleteWrite(writeDelivered);
    } else {
        ZqIOFileDevice::HandleEvent(id);
    }
}

}  // namespace ZqL::IO
