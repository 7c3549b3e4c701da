#pragma once
// The TLS configuration that TLS socket devices are built on. The IO manager
// and the socket settings hold it; its set-up comes with the TLS sockets.

#include "client/foundation/ZqSharedObject.h"

namespace ZqL::IO {

class ZqIOSSLContext : public ZqSharedObjectImplT<ZqSharedObject> {};

}  // namespace ZqL::IO
