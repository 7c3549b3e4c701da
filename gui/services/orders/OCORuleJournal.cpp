/*
 * Keeps the record of requests and legs that may still be open, and saves each change through one
 * callback. A live rule carries its own list of requests, which add, remove and markUnknown edit.
 * For a removed rule, copyOf finds or makes a stand-apart copy in the store's list, matched by
 * rule id. The copy's two order-number slots name its legs, and its requests name other
 * withdrawals and outcomes still to settle. Helpers such as keep change memory only, so the caller
 * can group several changes into one save.
 */
#include "gui/services/orders/OCORuleJournal.h"

#include <algorithm>

namespace dorvane::vexa::frontend {

bool OCORuleJournal::store() {
    // The listeners are called even when the save failed, since the rules in memory have changed
    // either way; the caller learns of the failure from the result.
    const bool saved = save_();
    if (stored_) stored_();
    return saved;
}

int OCORuleJournal::add(OCOContractEntry& rule, OCORequest request, const std::wstring& after,
                        long long since) {
    int id = 0;
    // Ids start at 1 and go one past the highest still listed: with 2 and 5 in the journal the
    // next is 6. This leaves 0 free to mean that nothing was named.
    for (const OCORequest& r : rule.Requests) id = std::max(id, r.Id);
    request.Id = id + 1;
    request.After = after;
    request.Since = since;
    rule.Requests.push_back(request);
    if (write()) return request.Id;
    // The request was pushed last, so this takes back exactly that one and memory again matches
    // what was there before the call.
    rule.Requests.pop_back();
    return 0;
}

bool OCORuleJournal::remove(OCOContractEntry& rule, int id) {
    const auto it = std::find_if(rule.Requests.begin(), rule.Requests.end(),
                                 [id](const OCORequest& r) { return r.Id == id; });
    // Id 0 stands for a request that was never named, so it matches nothing and causes no write.
    if (id == 0 || it == rule.Requests.end()) return false;
    rule.Requests.erase(it);
    write();
    return true;
}

void OCORuleJournal::markUnknown(OCOContractEntry& rule, int id) {
    for (OCORequest& r : rule.Requests)
        if (r.Id == id) r.Unknown = true;
    store();
}

std::shared_ptr<OCOContractEntry> OCORuleJournal::keptCopy(const OCOContractEntry& rule) const {
    const auto& kept = rules_.withdrawingOCOEntries();
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&rule](const auto& r) { return r && r->id == rule.id; });
    return it != kept.end() ? *it : nullptr;
}

std::shared_ptr<OCOContractEntry> OCORuleJournal::copyOf(const OCOContractEntry& rule) {
    // A copy made earlier is returned as it stands, so legs and requests gathered by previous
    // calls are not lost.
    if (auto kept = keptCopy(rule)) return kept;
    // A copy keeps the rule's id: its answers find it again. Its journal holds only the legs
    // to look for.
    auto copy = std::make_shared<OCOContractEntry>(rule);
    // As it reads back: a copy is of a rule that no longer acts.
    copy->Status = kRuleEnded;
    // The slots start empty because a filled slot means a leg to withdraw; the caller fills in
    // just those it was asked for.
    copy->LimitOrderNo.clear();
    copy->StopOrderNo.clear();
    copy->Requests.clear();
    rules_.withdrawingOCOEntries().push_back(copy);
    return copy;
}

namespace {
OCORequestKind WithdrawalKind(bool stop) {
    return stop ? OCORequestKind::WithdrawStop : OCORequestKind::WithdrawLimit;
}
bool IsWithdrawalOf(const OCORequest& r, bool stop, const std::wstring& number) {
    return r.Kind == WithdrawalKind(stop) && r.Target == number;
}
}  // namespace

bool OCORuleJournal::keepWithdrawal(const OCOContractEntry& rule, bool stop,
                                    const std::wstring& number) {
    keep(rule, stop, number);
    return store();
}

void OCORuleJournal::keep(const OCOContractEntry& rule, bool stop, const std::wstring& number) {
    auto copy = copyOf(rule);
    std::wstring& slot = stop ? copy->StopOrderNo : copy->LimitOrderNo;
    auto& kept = copy->Requests;
    // The limit slot names the limit leg alone: a removed rule's leg whose answer was lost is
    // looked for while it is empty.
    const bool leg = stop || number == rule.LimitOrderNo;
    // Naming the same number twice leaves one entry. If the stop slot holds A and B comes as a
    // second stop, the slot keeps A and B goes to the requests below.
    if (leg && (slot.empty() || slot == number)) {
        slot = number;
    } else if (std::none_of(kept.begin(), kept.end(), [&](const OCORequest& r) {
                   return IsWithdrawalOf(r, stop, number);
               })) {
        // Another order to withdraw (the one its fired stop placed): named in the copy's
        // journal, its id past any of the rule's.
        int id = 0;
        // Both lists count: with ids up to 3 in the rule and 5 in the copy, the new one is 6. Were
        // an id shared, keepRequests could overwrite this withdrawal with a request of the same id
        // and kind.
        for (const OCORequest& r : rule.Requests) id = std::max(id, r.Id);
        for (const OCORequest& r : kept) id = std::max(id, r.Id);
        OCORequest withdrawal;
        withdrawal.Id = id + 1;
        withdrawal.Kind = WithdrawalKind(stop);
        withdrawal.Target = number;
        kept.push_back(withdrawal);
    }
}

std::vector<std::pair<bool, std::wstring>> OCORuleJournal::withdrawalsKept(
    const OCOContractEntry& copy) {
    std::vector<std::pair<bool, std::wstring>> kept;
    if (!copy.StopOrderNo.empty()) kept.emplace_back(true, copy.StopOrderNo);
    if (!copy.LimitOrderNo.empty()) kept.emplace_back(false, copy.LimitOrderNo);
    // Limit and stop requests are passed over: they are placements whose outcome is open, not
    // orders to withdraw.
    for (const OCORequest& r : copy.Requests)
        if (!r.Target.empty() && (IsWithdrawalOf(r, true, r.Target) ||
                                  IsWithdrawalOf(r, false, r.Target)))
            kept.emplace_back(r.Kind == OCORequestKind::WithdrawStop, r.Target);
    return kept;
}

void OCORuleJournal::dropWithdrawal(const OCOContractEntry& rule, bool stop,
                                    const std::wstring& number) {
    auto& saved = rules_.withdrawingOCOEntries();
    const auto it = std::find_if(saved.begin(), saved.end(),
                                 [&rule](const auto& r) { return r && r->id == rule.id; });
    if (it == saved.end()) return;
    OCOContractEntry& copy = **it;
    std::wstring& slot = stop ? copy.StopOrderNo : copy.LimitOrderNo;
    if (slot == number) {
        slot.clear();
    } else {
        const auto before = copy.Requests.size();
        std::erase_if(copy.Requests,
                      [&](const OCORequest& r) { return IsWithdrawalOf(r, stop, number); });
        // Nothing matched, so the copy is unchanged and no save is needed.
        if (copy.Requests.size() == before) return;
    }
    // Legs still to look for keep it.
    if (copy.StopOrderNo.empty() && copy.LimitOrderNo.empty() && copy.Requests.empty())
        saved.erase(it);
    store();
}

void OCORuleJournal::keepApart(const OCOContractEntry& rule, bool stop, bool limit) {
    // A leg without a number has nothing to name here and is skipped, even when the caller asked
    // for it.
    const bool keepStop = stop && !rule.StopOrderNo.empty();
    const bool keepLimit = limit && !rule.LimitOrderNo.empty();
    if (keepStop) keep(rule, true, rule.StopOrderNo);
    if (keepLimit) keep(rule, false, rule.LimitOrderNo);
    // One save for both: a crash between two would leave one leg standing unnamed.
    if (keepStop || keepLimit) store();
}

bool OCORuleJournal::keepRequests(const OCOContractEntry& rule,
                                  const std::vector<OCORequest>& requests) {
    auto copy = copyOf(rule);
    for (const OCORequest& r : requests) {
        auto& kept = copy->Requests;
        // Id and kind together identify a request, so keeping it again replaces the entry, for
        // instance with its newer state, instead of listing it twice.
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&r](const OCORequest& q) { return q.Id == r.Id && q.Kind == r.Kind; });
        if (same == kept.end())
            kept.push_back(r);
        else
            *same = r;
    }
    return store();
}

void OCORuleJournal::answered(const OCOContractEntry& rule, int id, bool stop,
                              const std::wstring& number) {
    for (const auto& apart : rules_.withdrawingOCOEntries()) {
        if (!apart || apart->id != rule.id) continue;
        auto& kept = apart->Requests;
        const auto before = kept.size();
        // The kind is checked as well as the id, so a withdrawal in the copy is never taken for
        // the answered leg.
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [id](const OCORequest& r) {
                                      return r.Id == id && (r.Kind == OCORequestKind::Limit ||
                                                            r.Kind == OCORequestKind::Stop);
                                  }),
                   kept.end());
        if (kept.size() == before) continue;
        // An empty number leaves the slot as it was. The copy stays in the list even if nothing is
        // left in it; dropSettled takes it out.
        if (!number.empty()) (stop ? apart->StopOrderNo : apart->LimitOrderNo) = number;
        store();
    }
}

void OCORuleJournal::dropSettled(const std::shared_ptr<OCOContractEntry>& copy) {
    if (!copy->Requests.empty() || !copy->LimitOrderNo.empty() || !copy->StopOrderNo.empty())
        return;
    auto& apart = rules_.withdrawingOCOEntries();
    // Compares pointers, not rule ids: the caller must pass the very object held in the list, and
    // not null.
    apart.erase(std::remove(apart.begin(), apart.end(), copy), apart.end());
    store();
}

}  // namespace dorvane::vexa::frontend
