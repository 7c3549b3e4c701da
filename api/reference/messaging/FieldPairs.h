#pragma once
// Translation of feed field ids to the price record's common ids.

#include <cstddef>
#include <span>
#include <string_view>

namespace dorvane::vexa::api {

struct FieldPair {
    std::string_view received;
    std::string_view common;
};

extern const std::span<const FieldPair> kFieldPairsF;
extern const std::span<const FieldPair> kFieldPairsIndex;
extern const std::span<const FieldPair> kFieldPairsP;
extern const std::span<const FieldPair> kFieldPairsFID;

// The common id of the first pair whose received id equals `name`; `name` when none does.
std::string_view TranslateFieldName(std::span<const FieldPair> table, std::string_view name);

// The pair table that serves a topic kind; empty for the account kinds, which keep their names.
std::span<const FieldPair> FieldPairsForKind(int kind);

}  // namespace dorvane::vexa::api
