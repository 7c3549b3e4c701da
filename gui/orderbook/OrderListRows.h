#pragma once
#include <memory>
#include <span>
#include <string>

#include "api/include/IOrderDetail.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ColumnTables.h"
#include "gui/common/ListSorting.h"
#include "gui/common/WindowServices.h"
#include "gui/controls/UIMetrics.h"

// The rows every order list of the order book shares: the text of each field, the row colours,
// the alignment of each list's columns, and a row store that filters, sorts and answers cells.
namespace dorvane::vexa::frontend {

// The order lists, by the window that owns them.
enum class OrderListKind {
    Working,             // local working orders (open quantity under BQ/AQ)
    Pending,             // local pending orders
    Approval,            // local orders that need approval
    ForeignOutstanding,  // foreign working orders
    ForeignPending,      // foreign pending orders
    LocalDone,           // the local panel's done list
    ForeignDone,         // the foreign panel's done list
    DoneView,            // the "Order Done" window
};

inline constexpr ColorRef kLocalBuyRowColour = 0xC0C0FF;
inline constexpr ColorRef kLocalSellRowColour = 0xC0FFFF;
inline constexpr ColorRef kForeignBuyRowColour = 0xEEDDFF;
inline constexpr ColorRef kForeignSellRowColour = 0xF0FFFF;
inline constexpr ColorRef kNotDoneRowColour = 0xAFAFAF;

// DrawText alignments.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignRight = 2;

// The text of one field (OrderColumnKind) of an order. `openQuantity` shows the quantity still
// open (quantity less the filled part) under BQ and AQ.
std::wstring OrderFieldText(const AccountDirectory& accounts, const OrderView& order, int kind,
                            bool openQuantity = false);
ColorRef OrderRowColour(OrderListKind list, const OrderView& order);
int OrderColumnAlignment(OrderListKind list, int column);
bool IsLocalList(OrderListKind list);
// The columns a list is laid out with.
std::span<const ListColumnDef> OrderListColumns(OrderListKind list);

// An agent order list as the shared list helpers read it (ApiOrderView rows).
class ApiOrderListSource final : public OrderListSource {
public:
    explicit ApiOrderListSource(qmx::ZqSharedPtrT<api::IOrderDetailView> view)
        : view_(std::move(view)) {}
    int getCount() const override;
    std::shared_ptr<const OrderView> getItem(int index) const override;
    const qmx::ZqSharedPtrT<api::IOrderDetailView>& api() const { return view_; }

private:
    qmx::ZqSharedPtrT<api::IOrderDetailView> view_;
};

// The API order behind a row (empty for a view of another kind).
qmx::ZqSharedPtrT<api::IOrderDetail> ApiOrderOf(const std::shared_ptr<const OrderView>& row);

// One list's rows, column kinds and sort state. Rows are snapshots: each refresh replaces them.
class OrderRowStore {
public:
    explicit OrderRowStore(OrderListKind kind);
    OrderListKind kind() const { return kind_; }
    // Column index -> field kind, in layout order.
    const ColumnKindMap& columnKinds() const { return columnKinds_; }

    // The rows of `source` passing the filters (none held: no rows), sorted again when a
    // column was sorted before.
    void Refresh(const OrderListSource* source, const std::wstring& accountFilter,
                 const std::wstring& inputerFilter, bool doneOnly,
                 const AccountDirectory& accounts);
    // A header click: ascending the first time, then the other way round each time.
    void SortByColumn(int column, const AccountDirectory& accounts);

    int Count() const { return static_cast<int>(rows_.size()); }
    const OrderList& rows() const;
    // Null for a row outside the store.
    std::shared_ptr<const OrderView> Row(int row) const;
    qmx::ZqSharedPtrT<api::IOrderDetail> Order(int row) const { return ApiOrderOf(Row(row)); }
    // Empty outside the store.
    std::wstring CellText(int row, int column, const AccountDirectory& accounts) const;
    ColorRef RowColour(int row) const;
    int sortColumn() const { return sortColumn_; }
    bool lastAscending() const { return lastAscending_; }

private:
    // The row at `row`, made from the agent's list the first time it is asked for.
    const std::shared_ptr<const OrderView>& RowAt(std::size_t row) const;

    OrderListKind kind_;
    ColumnKindMap columnKinds_;
    // An unfiltered agent list passes every order it hands out: its rows stay empty until read
    // (a list draws only its visible rows), so an update makes no row object per order.
    mutable OrderList rows_;
    mutable qmx::ZqSharedPtrT<api::IOrderDetailView> unmade_;
    int sortColumn_ = -1;
    bool lastAscending_ = false;
};

}  // namespace dorvane::vexa::frontend
