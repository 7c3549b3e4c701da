#pragma once
#include <cstddef>
#include <cstdint>

namespace dorvane::vexa::api {

// The bound exports, in lookup order.
enum class BoundExport : std::uint8_t {
#define VEXA_BOUND(name) name,
#include "api/exporttable/BoundExports.def"
};

inline constexpr std::size_t kBoundExportCount = 0
#define VEXA_BOUND(name) +1
#include "api/exporttable/BoundExports.def"
    ;
static_assert(kBoundExportCount == 108);

inline constexpr const char* kBoundExportNames[] = {
#define VEXA_BOUND(name) #name,
#include "api/exporttable/BoundExports.def"
};

// The export's name as the client library exports it.
constexpr const char* BoundExportName(BoundExport id) {
    return kBoundExportNames[static_cast<std::size_t>(id)];
}

}  // namespace dorvane::vexa::api
