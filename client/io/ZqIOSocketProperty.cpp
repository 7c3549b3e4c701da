#include "client/io/ZqIOSocketProperty.h"

#include <utility>

#include "client/io/ZqSocketListener.h"

namespace ZqL::IO {

ZqAsyncSocketProperty::~ZqAsyncSocketProperty() = default;

void ZqAsyncSocketProperty::SetSSLContext(ZqSharedPtrT<ZqIOSSLContext> context) {
    // The pointer's assignment takes the new reference before it releases
    // the old one, so setting the held context again is safe.
    tlsContext = context;
}

ZqClientSocketProperty::~ZqClientSocketProperty() = default;

void ZqClientSocketProperty::SetProxy(ZqSharedPtrT<ZqSocketProxyProperty> value) {
    proxy = value;
}

ZqIOServerSocketProperty::ZqIOServerSocketProperty() = default;

ZqIOServerSocketProperty::~ZqIOServerSocketProperty() = default;

void ZqIOServerSocketProperty::SetListener(ZqSharedPtrT<ZqSocketListener> value) {
    listener = value;
}

ZqSharedPtrT<ZqSocketListener> ZqIOServerSocketProperty::GetListener() const {
    return listener;
}

}  // namespace ZqL::IO
