#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gui/settings/OrderRuleStore.h"

// What the OCO rules keep in the rules file so that a crash at any point leaves nothing the
// next start cannot find: each request named in its rule's journal and written before it goes,
// its entry dropped once it is answered (a leg's number written in that same save), an answer
// lost marked so for the catch-up; and the copies of removed rules kept apart, which name the
// legs still to withdraw and the requests of theirs whose outcome is not known.
namespace dorvane::vexa::frontend {

// Writes the rules; false when the file could not be written. A callable that returns nothing
// counts as written.
class RuleSave {
public:
    RuleSave() = default;
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RuleSave>>>
    RuleSave(F f) {  // NOLINT(google-explicit-constructor): any callable, as std::function takes
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
            save_ = [g = std::move(f)]() mutable {
                g();
                return true;
            };
        else
            save_ = std::move(f);
    }
    explicit operator bool() const { return static_cast<bool>(save_); }
    bool operator()() const { return save_ ? save_() : true; }

private:
    std::function<bool()> save_;
};

class OCORuleJournal {
public:
    // `stored`: after each save of what the lists show (the windows, the prices followed).
    OCORuleJournal(OrderRuleStore& rules, RuleSave save, std::function<void()> stored = {})
        : rules_(rules), save_(std::move(save)), stored_(std::move(stored)) {}
    OCORuleJournal(const OCORuleJournal&) = delete;
    OCORuleJournal& operator=(const OCORuleJournal&) = delete;

    void setStored(std::function<void()> stored) { stored_ = std::move(stored); }

    // The rules as they stand, written; the lists told.
    bool store();
    // The file alone: the lists show nothing of the journal.
    bool write() { return save_(); }

    // Names `request` in the rule's journal (a fresh id; `after`: the newest order or stop
    // number known, `since`: seconds since the epoch) and writes it: its id, or 0 (nothing
    // named) when the file could not be written.
    int add(OCOContractEntry& rule, OCORequest request, const std::wstring& after, long long since);
    // Answered or never sent: no longer named. False when it was not.
    bool remove(OCOContractEntry& rule, int id);
    // Its answer lost: left for the catch-up to settle.
    void markUnknown(OCOContractEntry& rule, int id);

    // A removed rule's copy kept apart (found by the rule's id); null when there is none.
    std::shared_ptr<OCOContractEntry> keptCopy(const OCOContractEntry& rule) const;
    // The leg `number` of a removed rule to withdraw, kept apart until its withdrawal is
    // answered; false when not written.
    bool keepWithdrawal(const OCOContractEntry& rule, bool stop, const std::wstring& number);
    // The withdrawals a copy keeps (stop or not, number): its legs', then any other order's.
    static std::vector<std::pair<bool, std::wstring>> withdrawalsKept(const OCOContractEntry& copy);
    // Its withdrawal answered, or nothing left to send: the copy goes with its last leg.
    void dropWithdrawal(const OCOContractEntry& rule, bool stop, const std::wstring& number);
    // Both legs named before either withdrawal goes: a crash between them leaves neither unknown.
    void keepApart(const OCOContractEntry& rule, bool stop, bool limit);
    // Requests of a removed rule whose outcome is not known, kept with its copy; false when not
    // written.
    bool keepRequests(const OCOContractEntry& rule, const std::vector<OCORequest>& requests);
    // The answer to a removed rule's leg kept with its copy: its number (none: refused)
    // replaces its request, in one save.
    void answered(const OCOContractEntry& rule, int id, bool stop, const std::wstring& number);
    // A copy settled whole (no request, no leg left) goes.
    void dropSettled(const std::shared_ptr<OCOContractEntry>& copy);

private:
    std::shared_ptr<OCOContractEntry> copyOf(const OCOContractEntry& rule);
    // keepWithdrawal unwritten.
    void keep(const OCOContractEntry& rule, bool stop, const std::wstring& number);

    OrderRuleStore& rules_;
    RuleSave save_;
    std::function<void()> stored_;
};

}  // namespace dorvane::vexa::frontend
