#pragma once
// The messaging client library's interface: the factory, the client, its
// configuration, received messages with their items and field lists, and the
// event interface the host implements.
//
// Every object is reference counted: AddRef adds one reference, Release drops
// one. An object returned by an operation carries one reference for the
// caller. An operation returning an IQMXError* returns null on success.
// Object arguments of events carry one reference that the event releases
// before it returns.

#include <cstddef>

#define QMX_EXPORT __attribute__((visibility("default")))

namespace QMXCPP {

class QMX_EXPORT IQMXUnknown {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    ~IQMXUnknown() = default;
};

class QMX_EXPORT IQMXError : public IQMXUnknown {
public:
    virtual int Code() = 0;
    virtual const char* Text() = 0;

protected:
    ~IQMXError() = default;
};

// Status of a received message: 2 data delivered, 128 subscription refused.
class QMX_EXPORT IQMXStatus : public IQMXUnknown {
public:
    virtual const char* Text() = 0;
    virtual int Code() = 0;

protected:
    ~IQMXStatus() = default;
};

// A cursor over the fields of one item, in the order they were published.
class QMX_EXPORT IQMXFieldList : public IQMXUnknown {
public:
    virtual void Rewind() = 0;
    virtual void Next() = 0;
    virtual int Count() = 0;
    virtual bool AtEnd() = 0;
    virtual int Reserved() = 0;
    virtual const char* NameData() = 0;
    virtual std::size_t NameLength() = 0;
    virtual const char* ValueData() = 0;
    virtual std::size_t ValueLength() = 0;

protected:
    ~IQMXFieldList() = default;
};

class QMX_EXPORT IQMXMessageItem : public IQMXUnknown {
public:
    virtual int Type() = 0;               // only type 2 carries fields
    virtual IQMXFieldList* Fields() = 0;  // never null

protected:
    ~IQMXMessageItem() = default;
};

// A received message: its topic, status and a cursor over its items.
class QMX_EXPORT IQMXMessage : public IQMXUnknown {
public:
    virtual const char* Topic() = 0;
    virtual IQMXStatus* Status() = 0;
    virtual IQMXMessageItem* FirstItem() = 0;  // null when there is none
    virtual IQMXMessageItem* NextItem() = 0;   // null after the last item

protected:
    ~IQMXMessage() = default;
};

class QMX_EXPORT IQMXClientConfig : public IQMXUnknown {
public:
    virtual void SetUseTcp(int on) = 0;  // plain TCP; TLS otherwise only on SetUseTls
    virtual void SetInstanceName(const char* name) = 0;
    virtual void SetServerAddress(const char* hostAndPort) = 0;
    virtual void SetPassword(const char* password) = 0;  // kept, never logged
    // 1: keep trying to connect, from the first attempt and after a lost link, with a back-off
    // of 1 to 8 s, until Close.
    virtual void SetAutoReconnect(int on) = 0;
    // 1: subscribe again to every held topic after a reconnect, before the open event.
    virtual void SetRestoreSubscriptions(int on) = 0;
    // 1: TLS to the broker, verifying its certificate against the CA file (or the
    // system's certificates when none is set).
    virtual void SetUseTls(int on) = 0;
    virtual void SetCaFile(const char* path) = 0;
    // How long Open waits for the broker's answer; 5000 ms unless set. With 0 Open does not
    // wait: it returns once the link is being tried, and the open event tells when it is up.
    virtual void SetOpenTimeoutMs(int ms) = 0;

protected:
    ~IQMXClientConfig() = default;
};

class QMX_EXPORT IQMXClient : public IQMXUnknown {
public:
    virtual int Start() = 0;
    virtual void Terminate() = 0;  // stops the library's thread; the client is done
    virtual void Close() = 0;      // leaves the broker; held topics are kept
    virtual bool IsOpen() = 0;
    virtual IQMXClientConfig* Configuration() = 0;
    virtual IQMXError* Open() = 0;
    // subscribe 1: subscribe; 0: unsubscribe ("*" unsubscribes every topic).
    // fields: "" for every field, or {"fids":["F001",...]}. Sent by Submit.
    virtual IQMXError* Request(const char* topic, char subscribe, const char* fields) = 0;
    virtual IQMXError* Submit() = 0;

protected:
    ~IQMXClient() = default;
};

class QMX_EXPORT QMXBasicEvents {
public:
    virtual void OnNotify(int a, int b, int c, int d) = 0;

protected:
    ~QMXBasicEvents() = default;
};

// Events of one client; they all arrive on the library's one event thread.
class QMX_EXPORT QMXClientEvents : public QMXBasicEvents {
public:
    virtual void OnOpen(IQMXClient* client, int unused) = 0;
    virtual void OnState(IQMXClient* client, int state) = 0;
    virtual void OnMessage(IQMXClient* client, IQMXMessage* message) = 0;
    virtual void OnClose(IQMXClient* client, IQMXError* error) = 0;
    virtual void OnOther(IQMXClient* client, IQMXUnknown* object) = 0;

protected:
    ~QMXClientEvents() = default;
};

}  // namespace QMXCPP

// The library's one entry point. `version` must be 1.
extern "C" QMX_EXPORT QMXCPP::IQMXClient* QMXDllCreateClient(QMXCPP::QMXClientEvents* events,
                                                             int version);
using QMXDllCreateClientFn = QMXCPP::IQMXClient* (*)(QMXCPP::QMXClientEvents*, int);
