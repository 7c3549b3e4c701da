#pragma once
// The protocol description that the build copies into the program's folder, loaded once.

#include <gtest/gtest.h>

#include <string>

#include "client/foundation/ZqPath.h"
#include "client/foundation/ZqSharedObject.h"
#include "client/protocol/KVXFieldType.h"

namespace ZqL::KVX::testing_support {

inline std::string ShippedProtocolPath() {
    return ZqGetProgramDir() + "VEXAServerProtocol.mdl";
}

// Null (with a test failure) when the file is missing or does not load.
inline KVXFieldTypeManager* ShippedProtocol() {
    static const ZqSharedPtrT<KVXFieldTypeManager> manager = [] {
        ZqSharedPtrT<KVXFieldTypeManager> m(new KVXFieldTypeManager());
        return m->LoadProtocolFile(ShippedProtocolPath()) ? m : ZqSharedPtrT<KVXFieldTypeManager>();
    }();
    EXPECT_TRUE(manager) << "cannot load " << ShippedProtocolPath();
    return manager.Get();
}

}  // namespace ZqL::KVX::testing_support
