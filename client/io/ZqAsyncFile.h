#pragma once
// The asynchronous file device: blocking reads and writes of a ZqFile run on
// the IO manager's IO threads and are reported with the same events as a
// socket's, so a handler can treat a file like a connection. A read that
// ends without bytes is reported as state 2 with kZqErrorNoData (end of
// file) or the system's error.

#include <mutex>
#include <string>

#include "client/foundation/ZqFile.h"
#include "client/io/ZqIODevice.h"

namespace ZqL::IO {

class ZqAsyncFileProperty : public ZqFileDeviceProperty {
public:
    int GetDeviceType() override { return kFile; }

    // A null path stores the empty text.
    void SetPath(const char* text) { path = text ? text : ""; }
    void SetOpenMode(int mode) { openMode = mode; }
    const std::string& GetPath() const { return path; }
    int GetOpenMode() const { return openMode; }

private:
    int openMode = 0;
    std::string path;
};

inline constexpr unsigned kZqAsyncFileReadSize = 8192;

class ZqAsyncFile : public ZqIOFileDevice {
public:
    enum Operation : int { kWrite = 2, kRead = 3 };

    ZqAsyncFile(ZqSharedPtrT<ZqIOManager> manager, ZqSharedPtrT<ZqIODeviceProperty> property);
    ~ZqAsyncFile() override;

    // Opens the file with the settings' mode and path.
    boost::system::error_code Open() override;
    // Closes the file; raises no event.
    bool Close() override;
    void HandleEvent(ZqIOEventID id) override;
    void Perform(int op) override;
    void StartWrite() override;
    void StartRead() override;

private:
    ZqAsyncFileProperty* Settings() const;

    // The owner opens and closes the file on its thread while a posted read or
    // write may use it on an IO thread: a close waits for that use to end, so
    // the descriptor is never closed (and its number reused) under it.
    std::mutex fileLock;
    ZqFile file;
    // Whether every range of the last write reached the file.
    bool writeDelivered = true;
    char readBuffer[kZqAsyncFileReadSize];
};

}  // namespace ZqL::IO
