#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"
#include "gui/common/ListFreshness.h"
#include "gui/common/ListSorting.h"
#include "gui/common/NumberText.h"
#include "gui/controls/UIMetrics.h"

// The rules of the margin-call list and of the margin-call details ("WatchDog") without their
// windows: one query in flight, the three filters, the sort, the timed refresh, the cells and
// row colours; the details' figures, the SMS number and the checks of Save. GUI thread only.
namespace dorvane::vexa::frontend {

// The window's own number: the tag of its query, answers with another are not its own.
inline constexpr std::int32_t kMarginCallListTag = 384;
inline constexpr int kMarginCallColumns = 13;
// Seconds between timed refreshes.
inline constexpr std::int64_t kMarginCallRefreshSeconds = 30;

inline constexpr int kTextMarginCallTitle = 5805;
inline constexpr int kTextLastUpdateTime = 5806;
inline constexpr int kTextUpdate = 5807;
inline constexpr int kTextTop = 5809;
inline constexpr int kTextAutoUpdate = 5810;
inline constexpr int kTextExceptFFOption = 5811;
inline constexpr int kTextEMRatio = 5812;
inline constexpr int kTextAcctType = 5813;
inline constexpr int kTextTypeAll = 5814;
inline constexpr int kTextTypeLF = 5819;
inline constexpr int kTextTypeFF = 5820;
inline constexpr int kTextMarginCallAccount = 5280;

// The column captions, in order.
inline constexpr int kMarginCallCaptions[kMarginCallColumns] = {
    5247, 5280, 5743, 5744, 5815, 5746, 5816, 5747, 5748, 5749, 5812, 5817, 5818};
inline constexpr int kMarginCallWidths[kMarginCallColumns] = {50, 80, 80, 90, 90, 90, 90,
                                                              90, 90, 90, 90, 85, 75};

// The filters as the window's controls hold them.
struct MarginCallFilters {
    bool accountOn = false;  // box 1565
    std::wstring account;    // combo 1572
    bool ratioOn = false;    // box 1564
    std::wstring ratio;      // edit 1580
    int typeTextId = kTextTypeAll;
};

// Sends the query; the agent's answer (0 queued). Tests give their own.
using MarginCallQuery = std::function<int(bool includeForeignOptions)>;

class MarginCallListRules {
public:
    using Rows = MarginCallList;

    // Sends one query unless one is in flight; true when sent. A refused query frees the
    // flight again, so later refreshes are not stopped for good.
    bool RequestList(const MarginCallQuery& query, bool exceptForeignOptions);
    // The answer: all rows replaced (none in an answer with no records); then ApplyFilters and
    // the flight ends.
    void TakeAnswer(Rows rows, const MarginCallFilters& filters);
    // A query that failed (no answer, lost link): the rows stay, the list may be out of date
    // until the next answer, and the flight ends.
    void OnQueryFailed();
    bool OutOfDate() const { return freshness_.OutOfDate(); }
    // A lost gateway link ends the flight and lets the next timer tick refresh.
    void OnDisconnected();
    // The timer: true (the time kept) when no timed refresh ran yet or the last lies 30 s or
    // more before `now`.
    bool TimerDue(const SYSTEMTIME& now);

    // Rebuilds the displayed rows from all rows, then sorts them again by the stored column in
    // the direction it was last sorted. The update time of the last displayed record goes to
    // `updateTime` (untouched when no record is displayed).
    void ApplyFilters(const MarginCallFilters& filters, std::wstring& updateTime);
    // A header click: sorts by the column in the current direction, then flips it.
    void SortByHeader(int column);

    bool outstanding() const { return outstanding_; }
    const Rows& all() const { return all_; }
    const Rows& displayed() const { return displayed_; }
    int sortColumn() const { return sortColumn_; }
    bool nextAscending() const { return ascending_; }

    // The cell of a displayed row: texts, numbers "%.2f" ("0.00" when not shown).
    std::wstring CellText(int row, int column) const;
    // Red when the row's initial margin is present and below 0, else odd rows light orange.
    ColorRef RowColour(int row) const;

private:
    Rows all_;
    Rows displayed_;
    bool outstanding_ = false;
    bool ascending_ = true;
    int sortColumn_ = -1;
    SYSTEMTIME lastTimed_{};
    ListFreshness freshness_;
};

// One record's text of a column (the cells of the list).
std::wstring MarginCallCellText(const MarginCallView& record, int column);
// Whether the record passes the filters (the ceiling already parsed).
bool MarginCallPasses(const MarginCallView& record, const MarginCallFilters& filters);

// ---- margin-call details

inline constexpr int kTextWatchDogTitle = 5821;
inline constexpr int kTextEnterRatio = 5844;
inline constexpr int kTextEnterRemark = 5845;
inline constexpr int kTextSaveSuccessfully = 5846;
inline constexpr int kTextMethodPhone = 5836;
inline constexpr int kTextMethodSms = 5837;
inline constexpr int kTextMethodHandled = 5838;

// The figures of one record as the details window shows them.
struct WatchDogFigures {
    std::wstring account;
    std::wstring equity, ratio, initialMargin, maintenanceMargin, marginExcess;
    bool optionPosition = false;
    bool showEveryDay = false;
};
WatchDogFigures MakeWatchDogFigures(const MarginCallView& record);

// A details window takes a record when it holds none or one of the same account (letter case
// ignored).
bool WatchDogAccepts(const MarginCallView* held, const MarginCallView& offered);

// The number the SMS goes to: the Mobile edit, else the Ref Mobile; empty: focus the edit.
std::wstring WatchDogSmsNumber(const std::wstring& mobile, const std::wstring& refMobile);

// What Save sends, or why it refuses.
struct WatchDogSave {
    int refusalTextId = 0;  // 5844 or 5845; 0 when the request may go
    double ratio = 0;
    std::wstring method;  // "Phone/VM", "SMS", "Handled" or empty
};
// `method` is the ticked radio: 0 Phone/VM, 1 SMS, 2 Handled, -1 none.
WatchDogSave CheckWatchDogSave(const std::wstring& ratioText, const std::wstring& remark,
                               int method);

}  // namespace dorvane::vexa::frontend
