#include "client/protocol/KVXTypedMessage.h"

namespace ZqL::KVX {

ZqSharedPtrT<KVXMessage> KVXCreateMessage(const KVXFieldTypeManager& manager, std::uint32_t kind,
                                          std::uint32_t index) {
    KVXFieldType* type = manager.FindType(KVXFieldTypeID(kind, 0, index), true);
    // Only a message type can make a message; anything else under the id counts as missing.
    if (type == nullptr || type->GetTypeIndex() != kKVXMessage) return {};
    return static_cast<KVXMessageType*>(type)->CreateMessage();
}

}  // namespace ZqL::KVX
