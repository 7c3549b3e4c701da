#pragma once
// Settings of the socket family: what a socket connects to or listens on and
// which TLS context it uses. They carry data only; the devices read them
// when they open.
//
// Address texts are a host, a colon and a port, cut at the first colon by
// the device that opens; they are not examined when set.

#include <cstdint>
#include <string>

#include <boost/system/error_code.hpp>

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqIODevice.h"
#include "client/io/ZqIOSSLContext.h"

namespace ZqL::IO {

class ZqSocketListener;

// A record of proxy settings a client setting can refer to. No socket
// connects through a proxy.
class ZqSocketProxyProperty : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    std::int32_t GetNumber() const { return number; }
    void SetNumber(std::int32_t value) { number = value; }
    const std::string& GetFirstText() const { return firstText; }
    void SetFirstText(const std::string& text) { firstText = text; }
    const std::string& GetSecondText() const { return secondText; }
    void SetSecondText(const std::string& text) { secondText = text; }
    const std::string& GetThirdText() const { return thirdText; }
    void SetThirdText(const std::string& text) { thirdText = text; }

private:
    std::int32_t number = 0;
    std::string firstText;
    std::string secondText;
    std::string thirdText;
};

// What every TCP or TLS socket carries. The error code holds the result of
// the socket's latest open step (connect, accept or TLS handshake); it is
// written on an IO thread before the step's event is raised and read on the
// dispatcher thread when that event is handled.
class ZqAsyncSocketProperty : public ZqFileDeviceProperty {
public:
    ~ZqAsyncSocketProperty() override;

    int GetDeviceType() override { return kSocket; }
    virtual int IsClient() = 0;

    void SetSSLContext(ZqSharedPtrT<ZqIOSSLContext> context);
    ZqSharedPtrT<ZqIOSSLContext> GetSSLContext() const { return tlsContext; }
    void SetErrorCode(const boost::system::error_code& error) { errorCode = error; }
    boost::system::error_code& GetErrorCode() { return errorCode; }
    std::uint8_t GetOption() const { return option; }
    void SetOption(std::uint8_t value) { option = value; }

private:
    std::uint8_t option = 1;
    boost::system::error_code errorCode;
    ZqSharedPtrT<ZqIOSSLContext> tlsContext;
};

// An outgoing connection. A connect time-out of 0 seconds means none.
class ZqClientSocketProperty : public ZqAsyncSocketProperty {
public:
    ~ZqClientSocketProperty() override;

    int IsClient() override { return 1; }

    void SetAddress(const std::string& text) { address = text; }
    const std::string& GetAddress() const { return address; }
    void SetConnectTimeout(std::uint32_t seconds) { connectTimeout = seconds; }
    std::uint32_t GetConnectTimeout() const { return connectTimeout; }
    void SetProxy(ZqSharedPtrT<ZqSocketProxyProperty> value);
    ZqSharedPtrT<ZqSocketProxyProperty> GetProxy() const { return proxy; }

private:
    std::string address;
    std::uint32_t connectTimeout = 0;
    ZqSharedPtrT<ZqSocketProxyProperty> proxy;
};

// A connection accepted through a listener.
class ZqIOServerSocketProperty : public ZqAsyncSocketProperty {
public:
    ZqIOServerSocketProperty();
    ~ZqIOServerSocketProperty() override;

    int IsClient() override { return 0; }

    void SetListener(ZqSharedPtrT<ZqSocketListener> value);
    ZqSharedPtrT<ZqSocketListener> GetListener() const;

private:
    ZqSharedPtrT<ZqSocketListener> listener;
};

// The local address a listener listens on. A listener has no serializer
// chain.
class ZqSocketListenerProperty : public ZqIODeviceProperty {
public:
    int GetDeviceType() override { return kListener; }

    void SetAddress(const std::string& text) { address = text; }
    const std::string& GetAddress() const { return address; }

private:
    std::string address;
};

}  // namespace ZqL::IO
