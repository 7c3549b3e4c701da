#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gui/services/orders/OCOReconcile.h"
#include "gui/services/orders/OCORuleBooks.h"
#include "gui/services/orders/OCORuleJournal.h"
#include "gui/settings/OrderRuleStore.h"

// What a recovery of the books tells of the requests whose answers the program never heard (a
// crash, a lost answer, the link gone): each settled from the books and the stop list, the
// legs found tied again, those missing placed, an automatic rule's order found or the rule
// dropped. The rule's fields and the saves change here; what is sent and told comes back as
// actions, in order, for the executor to carry out. No window, no agent.
namespace dorvane::vexa::frontend {

class OCOCatchUp {
public:
    // Whether the gateway may still act on a request that timed out with the link up.
    using Late = std::function<bool(const OCOContractEntry&, const OCORequest&)>;
    // `taken`: the numbers the rules hold, added to as orders are tied to them.
    OCOCatchUp(OrderRuleStore& rules, OCORuleJournal& journal, OCOStops& stops, const OCOBook& book,
               std::set<std::wstring>& taken, Late late)
        : rules_(rules),
          journal_(journal),
          stops_(stops),
          book_(book),
          taken_(taken),
          late_(std::move(late)) {}

    // Requests of the rule whose outcome is unknown, settled from the books and the stop list.
    // `removed`: a removed rule's legs kept apart, withdrawn once found: none is guessed.
    std::vector<OCOAction> settle(OCOContractEntry& rule, bool removed = false);
    // A rule left placing or cutting its legs: the legs found are tied again, the missing placed.
    std::vector<OCOAction> legs(OCOContractEntry& rule);
    // A waiting rule of an automatic rule whose order's answer never came.
    std::vector<OCOAction> order(OCOContractEntry& rule);
    // A removed rule's withdrawal of its leg `number` held for the link or saved by an earlier
    // run (`reached`: it may have reached the gateway), against what the gateway holds now.
    std::vector<OCOAction> held(const OCOContractEntry& rule, bool stop, const std::wstring& number,
                                bool reached);

private:
    OrderRuleStore& rules_;
    OCORuleJournal& journal_;
    OCOStops& stops_;
    const OCOBook& book_;
    std::set<std::wstring>& taken_;
    Late late_;
};

}  // namespace dorvane::vexa::frontend
