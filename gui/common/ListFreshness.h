#pragma once
#include <string>

#include "api/include/ApiTypes.h"

// Whether a list still shows what the server holds. An answer that succeeded replaces the rows,
// also with none; a query that failed (time-out, lost link, an error answer) leaves the rows as
// they were, and the window says once, in one line, that they may be out of date until a later
// query succeeds. The windows' rules keep one of these per list; the widgets show
// `OutOfDateText` through window_kit::OutOfDateLine.
namespace dorvane::vexa::frontend {

inline constexpr int kTextListMayBeOutOfDate = 9490;

class ListFreshness {
public:
    // The outcome of the list's latest query.
    void OnAnswer(bool succeeded) { outOfDate_ = !succeeded; }
    // The list was emptied or switched to other rows (another account, a new order): what it
    // shows now does not come from the failed query.
    void Reset() { outOfDate_ = false; }
    bool OutOfDate() const { return outOfDate_; }

private:
    bool outOfDate_ = false;
};

// A query result's success flag: unset counts as success (results that never fail leave it so).
inline bool AnswerSucceeded(const api::OptionalValue<bool>& success) {
    return !success.HasValue() || success.value;
}

// The line the windows show while a list may be out of date.
std::wstring OutOfDateText();

}  // namespace dorvane::vexa::frontend
