#include "gui/services/orders/OCORuleJournal.h"

#include <algorithm>

namespace dorvane::vexa::frontend {

bool OCORuleJournal::store() {
    const bool saved = save_();
    if (stored_) stored_();
    return saved;
}

int OCORuleJournal::add(OCOContractEntry& rule, OCORequest request, const std::wstring& after,
                        long long since) {
    int id = 0;
    for (const OCORequest& r : rule.Requests) id = std::max(id, r.Id);
    request.Id = id + 1;
    request.After = after;
    request.Since = since;
    rule.Requests.push_back(request);
    if (write()) return request.Id;
    rule.Requests.pop_back();
    return 0;
}

bool OCORuleJournal::remove(OCOContractEntry& rule, int id) {
    const auto it = std::find_if(rule.Requests.begin(), rule.Requests.end(),
                                 [id](const OCORequest& r) { return r.Id == id; });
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
    if (auto kept = keptCopy(rule)) return kept;
    // A copy keeps the rule's id: its answers find it again. Its journal holds only the legs
    // to look for.
    auto copy = std::make_shared<OCOContractEntry>(rule);
    copy->LimitOrderNo.clear();
    copy->StopOrderNo.clear();
    copy->Requests.clear();
    rules_.withdrawingOCOEntries().push_back(copy);
    return copy;
}

bool OCORuleJournal::keepWithdrawal(const OCOContractEntry& rule, bool stop,
                                    const std::wstring& number) {
    auto copy = copyOf(rule);
    (stop ? copy->StopOrderNo : copy->LimitOrderNo) = number;
    return store();
}

void OCORuleJournal::dropWithdrawal(const OCOContractEntry& rule, bool stop,
                                    const std::wstring& number) {
    auto& saved = rules_.withdrawingOCOEntries();
    const auto it = std::find_if(saved.begin(), saved.end(),
                                 [&rule](const auto& r) { return r && r->id == rule.id; });
    if (it == saved.end()) return;
    std::wstring& kept = stop ? (*it)->StopOrderNo : (*it)->LimitOrderNo;
    if (kept != number) return;
    kept.clear();
    if ((*it)->StopOrderNo.empty() && (*it)->LimitOrderNo.empty()) saved.erase(it);
    store();
}

void OCORuleJournal::keepApart(const OCOContractEntry& rule, bool stop, bool limit) {
    if (stop && !rule.StopOrderNo.empty()) keepWithdrawal(rule, true, rule.StopOrderNo);
    if (limit && !rule.LimitOrderNo.empty()) keepWithdrawal(rule, false, rule.LimitOrderNo);
}

bool OCORuleJournal::keepRequests(const OCOContractEntry& rule,
                                  const std::vector<OCORequest>& requests) {
    auto copy = copyOf(rule);
    for (const OCORequest& r : requests) {
        auto& kept = copy->Requests;
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&r](const OCORequest& q) { return q.Id == r.Id; });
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
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [id](const OCORequest& r) { return r.Id == id; }),
                   kept.end());
        if (kept.size() == before) continue;
        if (!number.empty()) (stop ? apart->StopOrderNo : apart->LimitOrderNo) = number;
        store();
    }
}

void OCORuleJournal::dropSettled(const std::shared_ptr<OCOContractEntry>& copy) {
    if (!copy->Requests.empty() || !copy->LimitOrderNo.empty() || !copy->StopOrderNo.empty())
        return;
    auto& apart = rules_.withdrawingOCOEntries();
    apart.erase(std::remove(apart.begin(), apart.end(), copy), apart.end());
    store();
}

}  // namespace dorvane::vexa::frontend
