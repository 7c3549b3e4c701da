/*
 * Decides what the margin-call list and its details window show and send, with no widgets
 * involved. A request raises the in-flight flag; the answer replaces the full row set, from which
 * the filters build the displayed rows, and the stored sort is then applied again. Cells, colours
 * and row numbers refer to the displayed rows, never to the full set. An answer, a failure or a
 * lost link must each be reported here, since otherwise the flag stays up and later requests are
 * turned away. The details functions keep no state.
 */
#include "gui/alerts/MarginCallRules.h"

#include <cwctype>

#include "gui/common/ListHelpers.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

namespace {

// The colour values hold blue in the high byte and red in the low one, so 0x0000FF is red and
// 0xB3E4FF a light orange.
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kOddRow = 0xB3E4FF;
constexpr ColorRef kEvenRow = 0xFFFFFF;

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// An absent figure reads the same as a zero one, "0.00".
std::wstring Figure(std::optional<double> value) {
    return FormatFixed(value.value_or(0.0), 2);
}

// A figure shown only while the record has a balance brought forward.
std::wstring FigureWithBalance(const MarginCallView& record, std::optional<double> value) {
    return record.getBalanceCF() ? Figure(value) : Figure(std::nullopt);
}

}  // namespace

std::wstring MarginCallCellText(const MarginCallView& record, int column) {
    switch (column) {
        case 0:
            return record.getType().value_or(L"");
        case 1:
            return record.getAccountId().value_or(L"");
        case 2:
            return record.getCurrency().value_or(L"");
        case 3:
            return Figure(record.getBalanceCF());
        case 4:
            return FigureWithBalance(record, record.getPL());
        case 5:
            return FigureWithBalance(record, record.getEquity());
        case 6:
            return Figure(record.getNetOptionValue());
        case 7:
            return FigureWithBalance(record, record.getInitialMargin());
        case 8:
            return FigureWithBalance(record, record.getMaintenanceMargin());
        case 9:
            return FigureWithBalance(record, record.getMaintenanceExcess());
        case 10:
            return Figure(EquityMarginRatio(record));
        case 11:
            return record.getRemark().value_or(L"");
        case 12:
            return record.getInputBy().value_or(L"");
        default:
            return {};
    }
}

bool MarginCallPasses(const MarginCallView& record, const MarginCallFilters& filters) {
    const std::wstring type = record.getType().value_or(L"");
    if (filters.typeTextId == kTextTypeLF && !SameTextIgnoringCase(type, L"LF")) return false;
    if (filters.typeTextId == kTextTypeFF && !SameTextIgnoringCase(type, L"FF")) return false;
    if (filters.accountOn && !filters.account.empty() &&
        !SameTextIgnoringCase(record.getAccountId().value_or(L""), filters.account))
        return false;
    // A ceiling that is no number switches the ratio filter off even with its box ticked.
    // Otherwise equity divided by initial margin may equal the ceiling but not exceed it: with a
    // ceiling of 0.5 and a margin of 100, equity 50 passes and 60 does not. A zero or absent
    // margin fails, which also avoids the division by zero.
    const OptionalDouble ceiling = ParseOptionalDouble(filters.ratio);
    if (filters.ratioOn && ceiling) {
        const double margin = record.getInitialMargin().value_or(0.0);
        if (margin == 0) return false;
        if (record.getEquity().value_or(0.0) / margin > *ceiling) return false;
    }
    return true;
}

bool MarginCallListRules::RequestList(const MarginCallQuery& query, bool exceptForeignOptions) {
    if (outstanding_) return false;
    // The flag goes up before the query runs, so a further request made from inside the query is
    // turned away.
    outstanding_ = true;
    if (!query || query(!exceptForeignOptions) != 0) {
        // No answer will come for a refused query.
        outstanding_ = false;
        return false;
    }
    return true;
}

// Uses the filters as they stand when the answer arrives, not when it was asked for. The update
// time is dropped here; a caller who wants it runs ApplyFilters again.
void MarginCallListRules::TakeAnswer(Rows rows, const MarginCallFilters& filters) {
    all_ = std::move(rows);
    freshness_.OnAnswer(true);
    std::wstring ignored;
    ApplyFilters(filters, ignored);
    outstanding_ = false;
}

void MarginCallListRules::OnQueryFailed() {
    freshness_.OnAnswer(false);
    outstanding_ = false;
}

void MarginCallListRules::OnDisconnected() {
    outstanding_ = false;
    // A fixed date long past makes the next timer check find far more than 30 seconds gone, so it
    // refreshes at once.
    lastTimed_ = SYSTEMTIME{};
    lastTimed_.wYear = 2000;
    lastTimed_.wMonth = 1;
    lastTimed_.wDay = 1;
}

bool MarginCallListRules::TimerDue(const SYSTEMTIME& now) {
    // Year 0 marks that no timed refresh ran yet. With the last one at 10:00:00, a tick at
    // 10:00:29 is refused and one at 10:00:30 accepted.
    if (lastTimed_.wYear != 0 && SecondsBetween(now, lastTimed_) < kMarginCallRefreshSeconds)
        return false;
    lastTimed_ = now;
    return true;
}

void MarginCallListRules::ApplyFilters(const MarginCallFilters& filters, std::wstring& updateTime) {
    displayed_.clear();
    for (const auto& record : all_) {
        if (!record || !MarginCallPasses(*record, filters)) continue;
        displayed_.push_back(record);
        updateTime = record->getUpdateTime().value_or(L"");
    }
    // A refresh keeps the order the user chose: the direction last applied, not flipped.
    if (sortColumn_ >= 0) SortMarginCallList(displayed_, sortColumn_, !ascending_);
}

void MarginCallListRules::SortByHeader(int column) {
    if (column < 0 || column >= kMarginCallColumns) return;
    // The flag holds the direction of the next click, so the one last applied is its opposite. The
    // first click sorts ascending and leaves the flag false; ApplyFilters then passes its
    // negation, true, and the rows stay ascending until a second click.
    SortMarginCallList(displayed_, column, ascending_);
    ascending_ = !ascending_;
    sortColumn_ = column;
}

std::wstring MarginCallListRules::CellText(int row, int column) const {
    if (row < 0 || static_cast<std::size_t>(row) >= displayed_.size()) return {};
    return MarginCallCellText(*displayed_[static_cast<std::size_t>(row)], column);
}

ColorRef MarginCallListRules::RowColour(int row) const {
    if (row >= 0 && static_cast<std::size_t>(row) < displayed_.size()) {
        const std::optional<double> margin =
            displayed_[static_cast<std::size_t>(row)]->getInitialMargin();
        if (margin && *margin < 0) return kRed;
    }
    return row % 2 == 1 ? kOddRow : kEvenRow;
}

// ---- details

WatchDogFigures MakeWatchDogFigures(const MarginCallView& record) {
    WatchDogFigures f;
    f.account = record.getAccountId().value_or(L"");
    // Without a balance brought forward, all five figures read "0.00", whatever the record holds.
    const bool balance = record.getBalanceCF().has_value();
    const auto shown = [balance](std::optional<double> v) {
        return balance ? Figure(v) : Figure(std::nullopt);
    };
    f.equity = shown(record.getEquity());
    f.initialMargin = shown(record.getInitialMargin());
    f.maintenanceMargin = shown(record.getMaintenanceMargin());
    f.marginExcess = shown(record.getMaintenanceExcess());
    const double margin = record.getInitialMargin().value_or(0.0);
    // The margin is tested before dividing. Equity 150000 over a margin of 100000 gives "1.50"; a
    // zero margin gives "0.00".
    f.ratio = balance && margin != 0 ? Figure(record.getEquity().value_or(0.0) / margin)
                                     : Figure(std::nullopt);
    f.optionPosition = record.getOptionPosition().value_or(false);
    f.showEveryDay = record.getShowEveryDay().value_or(false);
    return f;
}

// Absent account ids compare as empty text, so two records without an id count as the same
// account.
bool WatchDogAccepts(const MarginCallView* held, const MarginCallView& offered) {
    if (held == nullptr) return true;
    return SameTextIgnoringCase(held->getAccountId().value_or(L""),
                                offered.getAccountId().value_or(L""));
}

std::wstring WatchDogSmsNumber(const std::wstring& mobile, const std::wstring& refMobile) {
    return mobile.empty() ? refMobile : mobile;
}

// The ratio is checked before the remark, so with both missing the user is told of the ratio
// first. No ticked method is no reason to refuse: the method text just stays empty.
WatchDogSave CheckWatchDogSave(const std::wstring& ratioText, const std::wstring& remark,
                               int method) {
    WatchDogSave save;
    const OptionalDouble ratio = ParseOptionalDouble(ratioText);
    if (!ratio) {
        save.refusalTextId = kTextEnterRatio;
        return save;
    }
    if (remark.empty()) {
        save.refusalTextId = kTextEnterRemark;
        return save;
    }
    save.ratio = *ratio;
    switch (method) {
        case 0:
            save.method = L"Phone/VM";
            break;
        case 1:
            save.method = L"SMS";
            break;
        case 2:
            save.method = L"Handled";
            break;
        default:
            break;
    }
    return save;
}

}  // namespace dorvane::vexa::frontend
