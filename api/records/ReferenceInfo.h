#pragma once
// Small records of the reference store: server locations, open interest and
// last trading dates. Shared with the objects handed to the GUI; rewritten
// under their own lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/util/RecordLock.h"

namespace dorvane::vexa::api::entity {

struct VEXALocationInfo {
    std::int32_t id = 0;
    std::wstring code;
    std::wstring name;
    std::wstring nameSimplified;
    std::wstring nameTraditional;
    std::wstring text5;
    std::wstring text6;

    RecordLock lock;
};

struct OpenInterest {
    std::wstring code;
    std::optional<std::int32_t> openInterest;

    RecordLock lock;
};

struct LastTradingDate {
    std::optional<std::int32_t> year;
    std::optional<std::int32_t> month;
    std::optional<std::int32_t> day;

    RecordLock lock;
};

struct LastTradingDateList {
    std::wstring owner;
    std::vector<std::shared_ptr<LastTradingDate>> dates;
};

// A default-contract group: contract codes with the gateway's value for each, in arrival order.
// Only the store reads it, under its own lock.
struct UserSubsView {
    std::int32_t group = 0;
    std::vector<std::pair<std::wstring, std::int32_t>> contracts;
};

}  // namespace dorvane::vexa::api::entity
