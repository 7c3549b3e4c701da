#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/services/orders/OCOReconcile.h"
#include "gui/services/orders/OCORuleBooks.h"
#include "gui/services/orders/OCORuleJournal.h"
#include "gui/settings/OrderRuleStore.h"

// The gateway's answer to a request of the OCO rules, held against the request's rule: a leg's
// number, a refusal, a cut or a withdrawal answered. The rule's fields and the saves change
// here; what is sent, told and held again comes back as actions, in order, for the executor to
// carry out. A leg's number heard in its answer and one a recovery finds are taken alike
// (oco::Numbered). No window, no agent.
namespace dorvane::vexa::frontend {

namespace oco {
constexpr wchar_t kNotProtecting[] =
    L" This rule is not protecting your position; nothing is sent again.";
}  // namespace oco

class OCOAnswer {
public:
    // `untied`: rules the trader removed keeping their legs while their stop leg was being cut;
    // `uncut`: stop legs whose cut was refused (not tried again).
    OCOAnswer(OrderRuleStore& rules, OCORuleJournal& journal, OCOStops& stops,
              std::set<const OCOContractEntry*>& untied, std::set<std::wstring>& uncut)
        : rules_(rules), journal_(journal), stops_(stops), untied_(untied), uncut_(uncut) {}

    // An automatic rule's order answered with `number` (none: refused).
    std::vector<OCOAction> order(const std::shared_ptr<OCOContractEntry>& waiting,
                                 const std::wstring& number);
    // A leg for `lots` answered with its `number` (none: refused). `kept`: the rule was removed
    // keeping its legs; `otherOnItsWay`: the other leg's answer is still to come.
    std::vector<OCOAction> leg(OCOContractEntry& rule, const OCOBook& book, bool stop,
                               const std::wstring& number, int lots, bool kept, bool otherOnItsWay);
    // The withdrawal of the stop leg `number` that cuts it to `lots` answered; `book`: now.
    std::vector<OCOAction> cut(OCOContractEntry& rule, const OCOBook& book,
                               const std::wstring& number, int lots, bool success);
    // The cut by `lots` of the order `number` a fired stop leg placed answered.
    std::vector<OCOAction> reduced(const OCOContractEntry& rule, const OCOBook& book,
                                   const std::wstring& number, int lots, bool success);
    // The withdrawal of a removed rule's leg answered: told as the books show it now.
    std::vector<OCOAction> withdrawnApart(const OCOContractEntry& rule, const OCOBook& book,
                                          bool stop, const std::wstring& number, bool success,
                                          const std::wstring& toldWhenDone);

private:
    void fail(std::vector<OCOAction>& actions, OCOContractEntry& rule, const std::wstring& why);

    OrderRuleStore& rules_;
    OCORuleJournal& journal_;
    OCOStops& stops_;
    std::set<const OCOContractEntry*>& untied_;
    std::set<std::wstring>& uncut_;
};

}  // namespace dorvane::vexa::frontend
