#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/services/orders/OCOReconcile.h"
#include "gui/services/orders/OCORuleBooks.h"
#include "gui/services/orders/OCORuleJournal.h"
#include "gui/settings/OrderRuleStore.h"

// The rules of one order held against its fills: a waiting rule places its pair once the order
// has fills, and lots filled beyond those its rules account for get a pair of their own; the
// lots its pairs protect are held against those still held (a pair whose legs both traded
// closed more than it protected). A fill heard live and one a recovery finds come here alike.
// The rules' fields and the saves change here; what is sent and told comes back as actions,
// each naming its rule. No window, no agent.
namespace dorvane::vexa::frontend {

namespace oco {
// Whether a rule has a request on its way or waits for the link: the executor's to know.
using Busy = std::function<bool(const OCOContractEntry&)>;

// A rule whose legs both traded: later pairs of its order whose lots they closed go.
std::vector<OCOAction> ReleaseClosedLots(OrderRuleStore& rules, const OCOStops& stops,
                                         const OCOContractEntry& ended, const OCOBook& book,
                                         const Busy& busy);
// An ended rule whose legs both traded, together more than its lots, each before the other's
// withdrawal arrived: told, and kept as both traded (saved: told once, also across a restart).
std::vector<OCOAction> BothTradedLate(OrderRuleStore& rules, OCORuleJournal& journal,
                                      const OCOStops& stops, OCOContractEntry& rule,
                                      const OCOBook& book, const Busy& busy);
}  // namespace oco

// One fill after another: next() gives what the next asks for, once the last was carried out
// (a pair's sends are saved in its rule before a later fill's rule is added), and nothing once
// done.
class OCOOrderStep {
public:
    // `any`: a rule of the order; `catchUp`: after a recovery, what happened unseen is told.
    OCOOrderStep(OrderRuleStore& rules, OCORuleJournal& journal, const OCOStops& stops,
                 const OCOBook& book, const OCOContractEntry& any, bool catchUp);
    std::vector<OCOAction> next();
    // Whether a rule changed.
    bool changed() const { return changed_; }

private:
    std::vector<OCOAction> begin();

    OrderRuleStore& rules_;
    OCORuleJournal& journal_;
    const OCOStops& stops_;
    const OCOBook& book_;
    const std::wstring ref_, account_, contract_;
    const bool catchUp_;
    bool begun_ = false, changed_ = false;
    // The fills beyond those accounted for, each with its price; the one to handle next.
    std::vector<std::pair<int, std::optional<double>>> fills_;
    std::size_t at_ = 0;
    int accounted_ = 0, unprotected_ = 0;
    std::shared_ptr<OCOContractEntry> latest_;
};

}  // namespace dorvane::vexa::frontend
