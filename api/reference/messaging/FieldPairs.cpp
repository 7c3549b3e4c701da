#include "api/reference/messaging/FieldPairs.h"

#include <array>

#include "api/reference/messaging/MessagingTypes.h"

namespace dorvane::vexa::api {
namespace {

constexpr std::array<FieldPair, 33> kF = {{
    {"F001", "F000"}, {"F003", "F001"}, {"F015", "F028"}, {"F037", "F029"}, {"F038", "F030"},
    {"F070", "F031"}, {"F071", "F032"}, {"F016", "F033"}, {"F039", "F034"}, {"F040", "F035"},
    {"F077", "F036"}, {"F078", "F037"}, {"F005", "F018"}, {"F033", "F019"}, {"F034", "F020"},
    {"F056", "F021"}, {"F057", "F022"}, {"F006", "F023"}, {"F035", "F024"}, {"F036", "F025"},
    {"F063", "F026"}, {"F064", "F027"}, {"F007", "F013"}, {"F008", "F041"}, {"F009", "F011"},
    {"F013", "F012"}, {"F018", "F003"}, {"F051", "F017"}, {"F011", "F040"}, {"F030", "F005"},
    {"F031", "F004"}, {"F047", "F201"}, {"F100", "F016"},
}};

constexpr std::array<FieldPair, 31> kIndex = {{
    {"F001", "F000"}, {"F170", "F028"}, {"F171", "F029"}, {"F172", "F030"}, {"F173", "F031"},
    {"F174", "F032"}, {"F180", "F033"}, {"F181", "F034"}, {"F182", "F035"}, {"F183", "F036"},
    {"F184", "F037"}, {"F400", "F018"}, {"F401", "F019"}, {"F402", "F020"}, {"F403", "F021"},
    {"F404", "F022"}, {"F410", "F023"}, {"F411", "F024"}, {"F412", "F025"}, {"F413", "F026"},
    {"F414", "F027"}, {"F013", "F013"}, {"F014", "F041"}, {"F011", "F011"}, {"F012", "F012"},
    {"F015", "F003"}, {"F017", "F017"}, {"F005", "F005"}, {"F004", "F004"}, {"F006", "F201"},
    {"F016", "F016"},
}};

constexpr std::array<FieldPair, 33> kP = {{
    {"P1", "F000"},   {"P2", "F002"},   {"P3", "F001"},   {"P170", "F028"}, {"P171", "F029"},
    {"P172", "F030"}, {"P173", "F031"}, {"P174", "F032"}, {"P180", "F033"}, {"P181", "F034"},
    {"P182", "F035"}, {"P183", "F036"}, {"P184", "F037"}, {"P400", "F018"}, {"P401", "F019"},
    {"P402", "F020"}, {"P403", "F021"}, {"P404", "F022"}, {"P410", "F023"}, {"P411", "F024"},
    {"P412", "F025"}, {"P413", "F026"}, {"P414", "F027"}, {"P13", "F013"},  {"P14", "F041"},
    {"P11", "F011"},  {"P12", "F012"},  {"P15", "F003"},  {"P17", "F017"},  {"P5", "F005"},
    {"P4", "F004"},   {"P201", "F201"}, {"P16", "F016"},
}};

constexpr std::array<FieldPair, 6> kFID = {{
    {"FID05", "F018"}, {"FID06", "F023"}, {"FID07", "F013"},
    {"FID08", "F041"}, {"FID13", "F012"}, {"FID47", "F201"},
}};

}  // namespace

const std::span<const FieldPair> kFieldPairsF{kF};
const std::span<const FieldPair> kFieldPairsIndex{kIndex};
const std::span<const FieldPair> kFieldPairsP{kP};
const std::span<const FieldPair> kFieldPairsFID{kFID};

std::string_view TranslateFieldName(std::span<const FieldPair> table, std::string_view name) {
    for (const auto& pair : table)
        if (pair.received == name) return pair.common;
    return name;
}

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
        default:
            return kFieldPairsP;
    }
}

}  // namespace dorvane::vexa::api
