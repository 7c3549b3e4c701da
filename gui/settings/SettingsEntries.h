#pragma once
#include <string>
#include <utility>

#include "gui/common/NumberText.h"

// The entries of the per-user lists that other windows share: price alerts, stored orders and
// OCO trigger settings. Header-only, so the form readers of the shared GUI helpers can use them.
namespace dorvane::vexa::frontend {

// Process-wide id counters, one per entry type; the first id of a run is 1. Ids are never
// written to a file. GUI thread only.
inline int NextPriceAlertId() {
    static int last = 0;
    return ++last;
}
inline int NextStoredOrderId() {
    static int last = 0;
    return ++last;
}

// Price sources (object) of an alert: 0 Last, 1 Bid, 2 Ask; compare false "<=", true ">=".
struct PriceAlertEntry {
    PriceAlertEntry(std::wstring contractCode, std::wstring accountId, double alertPrice)
        : contract(std::move(contractCode)), account(std::move(accountId)), price(alertPrice) {}

    std::wstring contract;
    std::wstring account;
    double price = 0;
    int object = 1;
    bool compare = false;
    int id = NextPriceAlertId();
};

// Side 1 bid (buy), 0 ask (sell).
struct StoredOrderEntry {
    StoredOrderEntry(std::wstring contractCode, std::wstring accountId, double orderPrice,
                     int orderQuantity, int orderSide)
        : account(std::move(accountId)),
          contract(std::move(contractCode)),
          price(orderPrice),
          quantity(orderQuantity),
          side(orderSide) {}

    std::wstring account;
    std::wstring contract;
    double price = 0;
    int quantity = 0;
    int side = 0;
    int id = NextStoredOrderId();
};

struct OCOSettingEntry {
    std::wstring contract;
    OptionalInt triggerMarkup;
    OptionalInt markupBy;
    bool autoOCO = false;
    bool enableMarkup = false;

    bool operator==(const OCOSettingEntry&) const = default;
};

}  // namespace dorvane::vexa::frontend
