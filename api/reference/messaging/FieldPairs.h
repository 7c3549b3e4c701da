#pragma once
// Which field-id pair table translates the fields of a topic kind (the tables themselves are the
// reference data's constant tables).

#include <span>

#include "api/reference/ConstantTables.h"

namespace dorvane::vexa::api {

// The pair table that serves a topic kind; empty for the account kinds, which keep their names.
std::span<const FieldPair> FieldPairsForKind(int kind);

}  // namespace dorvane::vexa::api
