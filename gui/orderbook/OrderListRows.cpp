/*
 * Turns orders into what an order list shows: the text, colour, alignment and columns for a list
 * kind, and one list's stored rows. OrderRowStore maps column positions to field kinds once, and
 * both cell text and sorting go through that map. Refresh either filters the source into finished
 * rows or, when nothing has to read a field, keeps the agent's list and leaves empty slots. RowAt
 * fills a slot when it is read; rows() fills them all, which has to happen before a sort moves
 * them.
 */
#include "gui/orderbook/OrderListRows.h"

#include "gui/common/ListHelpers.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/NumberText.h"
#include "gui/common/OrderStatusText.h"
#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

namespace {

std::wstring Text(const OptionalText& text) {
    return text ? *text : std::wstring();
}

// Gives the text for one side's quantity column, so an order shows under BQ or AQ but not both,
// and an order without a side shows under neither. A missing filled quantity counts as 0: 10
// ordered and 4 filled gives 6 when the open quantity is wanted, and 10 with no filled quantity
// set.
std::wstring SideQuantityText(const OrderView& order, int side, bool openQuantity) {
    const auto orderSide = order.getSide();
    if (!orderSide || *orderSide != side) return {};
    int quantity = order.getQuantity().value_or(0);
    if (openQuantity) quantity -= order.getFilledQuantity().value_or(0);
    return FormatInt(quantity);
}

bool Contains(std::initializer_list<int> columns, int column) {
    for (int c : columns)
        if (c == column) return true;
    return false;
}

}  // namespace

std::wstring OrderFieldText(const AccountDirectory& accounts, const OrderView& order, int kind,
                            bool openQuantity) {
    switch (kind) {
        case kKindMarker: {
            const auto session = order.getSession();
            // Only a set session of 0 gives T; an unset session falls to T1 with the non-zero
            // ones.
            return session && *session == 0 ? L"T" : L"T1";
        }
        case kKindContract:
            return Text(order.getContractCode());
        case kKindOrderPrice:
            return order.getPrice() ? FormatOptionalDouble(order.getPrice(), false)
                                    : std::wstring();
        case kKindExecutedPrice:
            return order.getExecutedPrice() ? FormatOptionalDouble(order.getExecutedPrice(), false)
                                            : std::wstring();
        case kKindBidQuantity:
            return SideQuantityText(order, 1, openQuantity);
        case kKindAskQuantity:
            return SideQuantityText(order, 0, openQuantity);
        case kKindAccount:
            return Text(order.getAccountId());
        case kKindStatus: {
            const auto status = order.getStatus();
            if (!status) return {};
            std::wstring text;
            OrderStatusTextId(*status, text);
            return text;
        }
        case kKindInputer:
            return Text(order.getInputer());
        case kKindOrderTime:
            return Text(order.getOrderTime());
        case kKindOrderNo:
            return Text(order.getOrderNo());
        case kKindOrderType: {
            const auto type = order.getOrderType();
            if (!type) return {};
            const auto name = order.getOrderTypeName(GetLanguage());
            // Without a name in the current language the number itself is shown, so type 7 reads 7
            // and not a blank cell.
            return name ? *name : FormatInt(*type);
        }
        case kKindMessage:
            return Text(order.getMessage());
        case kKindWithdrawnBy:
            return Text(order.getWithdrawnBy());
        case kKindExecutedTime:
            return Text(order.getExecutedTime());
        case kKindReferenceNo:
            return Text(order.getReferenceNo());
        case kKindClientName: {
            // The name comes from the directory, not from the order, and is looked up on each
            // call; an account the directory does not return gives a blank cell.
            const auto code = order.getAccountId();
            if (!code || code->empty()) return {};
            const auto account = accounts.getAccount(*code);
            return account ? Text(account->getName()) : std::wstring();
        }
        default:
            return {};
    }
}

bool IsLocalList(OrderListKind list) {
    switch (list) {
        case OrderListKind::ForeignOutstanding:
        case OrderListKind::ForeignPending:
        case OrderListKind::ForeignDone:
            return false;
        default:
            return true;
    }
}

ColorRef OrderRowColour(OrderListKind list, const OrderView& order) {
    const bool done = list == OrderListKind::LocalDone || list == OrderListKind::ForeignDone ||
                      list == OrderListKind::DoneView;
    // Tested before the side, so grey wins over the buy and sell colours in the done lists. An
    // unset status differs from DN as well and is greyed.
    if (done && order.getStatus() != OptionalText(L"DN")) return kNotDoneRowColour;
    // The side's value decides, set or not (an unset side reads 0).
    const bool buy = order.getSide().value_or(0) != 0;
    if (IsLocalList(list)) return buy ? kLocalBuyRowColour : kLocalSellRowColour;
    return buy ? kForeignBuyRowColour : kForeignSellRowColour;
}

// Columns are told by position, not by field kind, so these numbers have to move with the tables
// OrderListColumns returns. In the Working list column 2 is right-aligned, 0, 3 and 4 are centred
// and the rest fall to left.
int OrderColumnAlignment(OrderListKind list, int column) {
    switch (list) {
        case OrderListKind::Working:
        case OrderListKind::Pending:
        case OrderListKind::Approval:
            if (Contains({0, 3, 4}, column)) return kAlignCentre;
            return column == 2 ? kAlignRight : kAlignLeft;
        case OrderListKind::ForeignOutstanding:
        case OrderListKind::ForeignPending:
            if (Contains({2, 3}, column)) return kAlignCentre;
            return column == 1 ? kAlignRight : kAlignLeft;
        case OrderListKind::LocalDone:
            if (Contains({0, 4, 5}, column)) return kAlignCentre;
            return Contains({2, 3}, column) ? kAlignRight : kAlignLeft;
        case OrderListKind::ForeignDone:
            if (Contains({3, 4}, column)) return kAlignCentre;
            return Contains({1, 2, 7, 8}, column) ? kAlignRight : kAlignLeft;
        case OrderListKind::DoneView:
            if (Contains({0, 4, 5}, column)) return kAlignCentre;
            return Contains({2, 3, 9, 10}, column) ? kAlignRight : kAlignLeft;
    }
    return kAlignLeft;
}

std::span<const ListColumnDef> OrderListColumns(OrderListKind list) {
    switch (list) {
        case OrderListKind::Working:
        case OrderListKind::Pending:
        case OrderListKind::Approval:
            return MarkedOrderColumns();
        case OrderListKind::ForeignOutstanding:
        case OrderListKind::ForeignPending:
            return ForeignListColumns();
        case OrderListKind::ForeignDone:
            return ForeignOrderColumns();
        case OrderListKind::LocalDone:
        case OrderListKind::DoneView:
            return LocalOrderColumns();
    }
    return LocalOrderColumns();
}

int ApiOrderListSource::getCount() const {
    return view_ ? static_cast<int>(view_->count()) : 0;
}

std::shared_ptr<const OrderView> ApiOrderListSource::getItem(int index) const {
    qmx::ZqSharedPtrT<api::IOrderDetail> order;
    // The negative check has to come before the cast, which would turn -1 into 4294967295. An
    // answer of 0 is success, and the order is tested as well so that no row is made around an
    // empty pointer. Each successful call makes a new row object.
    if (!view_ || index < 0 ||
        view_->item(static_cast<std::uint32_t>(index), std::addressof(order)) != 0 || !order)
        return nullptr;
    return std::make_shared<ApiOrderView>(order);
}

qmx::ZqSharedPtrT<api::IOrderDetail> ApiOrderOf(const std::shared_ptr<const OrderView>& row) {
    const auto* view = dynamic_cast<const ApiOrderView*>(row.get());
    return view ? view->api() : qmx::ZqSharedPtrT<api::IOrderDetail>();
}

OrderRowStore::OrderRowStore(OrderListKind kind) : kind_(kind) {
    const auto columns = OrderListColumns(kind);
    for (std::size_t i = 0; i < columns.size(); ++i)
        columnKinds_.emplace(static_cast<int>(i), columns[i].kind);
}

void OrderRowStore::Refresh(const OrderListSource* source, const std::wstring& accountFilter,
                            const std::wstring& inputerFilter, bool doneOnly,
                            const AccountDirectory& accounts) {
    rows_.clear();
    // Dropped along with the rows: RowAt fills an empty slot from this list, so an old one left
    // here could put its orders into the new rows.
    unmade_ = {};
    const auto* api = dynamic_cast<const ApiOrderListSource*>(source);
    if (api != nullptr && api->api() && accountFilter.empty() && inputerFilter.empty() &&
        !doneOnly && sortColumn_ < 0) {
        // No filter reads a field: the rows are the orders up to the first one the list cannot
        // hand out, made when drawn.
        const auto& view = api->api();
        const std::uint32_t count = view->count();
        std::uint32_t passed = 0;
        // With 5 orders of which the one at index 3 fails, passed stops at 3 and rows 0 to 2 are
        // kept. A slot's index is then the order's index in the agent's list, which RowAt relies
        // on.
        for (qmx::ZqSharedPtrT<api::IOrderDetail> order; passed < count; ++passed) {
            if (view->item(passed, std::addressof(order)) != 0 || !order) break;
        }
        rows_.resize(passed);
        unmade_ = view;
        return;
    }
    if (source != nullptr) FilterOrderList(*source, accountFilter, inputerFilter, doneOnly, rows_);
    if (sortColumn_ >= 0) {
        const auto it = columnKinds_.find(sortColumn_);
        if (it != columnKinds_.end()) SortOrderList(accounts, rows_, it->second, lastAscending_);
    }
}

void OrderRowStore::SortByColumn(int column, const AccountDirectory& accounts) {
    const auto it = columnKinds_.find(column);
    const int kind = it != columnKinds_.end() ? it->second : kKindContract;
    // The direction alternates with every click, whichever header is clicked.
    const bool ascending = sortColumn_ < 0 ? true : !lastAscending_;
    // Makes the rows and lets go of the agent's list before sorting. After the sort a slot's index
    // no longer matches the list's, so a row made later would be the wrong order.
    rows();
    SortOrderList(accounts, rows_, kind, ascending);
    sortColumn_ = column;
    lastAscending_ = ascending;
}

// The reference points into rows_, so it is good only until the next Refresh or sort. A slot whose
// order cannot be fetched stays null and is tried again at the next read while the agent's list is
// held.
const std::shared_ptr<const OrderView>& OrderRowStore::RowAt(std::size_t row) const {
    auto& slot = rows_[row];
    if (!slot && unmade_) {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        if (unmade_->item(static_cast<std::uint32_t>(row), std::addressof(order)) == 0 && order)
            slot = std::make_shared<ApiOrderView>(std::move(order));
    }
    return slot;
}

const OrderList& OrderRowStore::rows() const {
    if (unmade_) {
        for (std::size_t row = 0; row < rows_.size(); ++row) RowAt(row);
        // Once the list is released, a slot still null stays null until the next Refresh.
        unmade_ = {};
    }
    return rows_;
}

std::shared_ptr<const OrderView> OrderRowStore::Row(int row) const {
    if (row < 0 || row >= Count()) return nullptr;
    return RowAt(static_cast<std::size_t>(row));
}

std::wstring OrderRowStore::CellText(int row, int column, const AccountDirectory& accounts) const {
    if (row < 0 || row >= Count()) return {};
    const auto& order = RowAt(static_cast<std::size_t>(row));
    const auto it = columnKinds_.find(column);
    if (!order || it == columnKinds_.end()) return {};
    // Only the Working list shows what is still open; the others show the full quantity.
    return OrderFieldText(accounts, *order, it->second, kind_ == OrderListKind::Working);
}

ColorRef OrderRowStore::RowColour(int row) const {
    if (row < 0 || row >= Count()) return 0xFFFFFF;
    const auto& order = RowAt(static_cast<std::size_t>(row));
    return order ? OrderRowColour(kind_, *order) : 0xFFFFFF;
}

}  // namespace dorvane::vexa::frontend
