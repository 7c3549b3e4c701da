/*
 * Picks the field-name translation table for a topic kind with one switch.
 */
#include "api/reference/messaging/FieldPairs.h"

#include "api/reference/messaging/MessagingTypes.h"

namespace dorvane::vexa::api {

std::span<const FieldPair> FieldPairsForKind(int kind) {
    switch (kind) {
        case kTopicLocalAccount:
        case kTopicForeignAccount:
            return {};
        case kTopicKorvFeed:
        case kTopicOther:
            return kFieldPairsF;
        case kTopicIndexFeed:
            return kFieldPairsIndex;
        case kTopicXqrnFeed:
            return kFieldPairsFID;
        // Both time kinds, the local feed, kind 7 and numbers outside the enum land here.
        default:
            return kFieldPairsP;
    }
}

}  // namespace dorvane::vexa::api
