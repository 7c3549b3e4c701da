// Reference counting of the entity objects, the object lists, and the slot
// order of the interfaces that the GUI calls.

#include <gtest/gtest.h>

#include <memory>

#include "api/entities/AccountImpl.h"
#include "api/entities/ObjectListImpl.h"
#include "api/include/IAccount.h"
#include "api/include/IContract.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/IReferenceInfo.h"
#include "api/include/IResults.h"
#include "api/include/ISingleOrder.h"
#include "api/include/IValueLists.h"
#include "framework/ZqResult.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using api::CreateObjectList;
using api::IAccount;
using frontend::AccountImpl;

// Exercises the reference-counted account object, the object list that stores such objects, and
// the virtual slot numbers of the interfaces. MakeAccount builds the shared record that
// AccountImpl::Create wraps, so two separate counts are in play: the object's own, read with
// RefCount, and the record's shared_ptr use count. The tests pass handles through append, item,
// clear and destruction, and compare one or both counts with the holders alive at that point. The
// slot test needs no objects: it turns lists of member pointers into slot numbers and expects an
// unbroken run.
std::shared_ptr<entity::AccountInfo> MakeAccount(const std::wstring& code) {
    auto record = std::make_shared<entity::AccountInfo>();
    record->localCode = code;
    record->detail1 = L"Name " + code;
    record->detail2 = L"AE1";
    record->local = true;
    return record;
}

// Create must hand over exactly one reference. A count of 2 at the start would mean that an extra
// reference was left behind and that the object could outlive its last handle.
TEST(ReferenceCountTest, CreatedObjectCarriesOneReferenceAndCountsBothWays) {
    auto record = MakeAccount(L"10001");
    qmx::ZqSharedPtrT<IAccount> account = AccountImpl::Create(record, true);
    ASSERT_TRUE(account);
    EXPECT_EQ(RefCount(account.Get()), 1);
    // AddRef and Release return the count after the change, so the sequence from 1 runs 2, 3, 2,
    // 1. The calls are balanced by hand because the handle knows nothing of them: one Release more
    // would destroy the object while account still points to it, and one fewer would leak it.
    EXPECT_EQ(account->AddRef(), 2);
    EXPECT_EQ(account->AddRef(), 3);
    EXPECT_EQ(account->Release(), 2);
    EXPECT_EQ(account->Release(), 1);
    EXPECT_EQ(record.use_count(), 2);  // the store's and the object's
}

// Walks one account through each kind of holder, first the caller's handle, then the list, then a
// fetched handle, and back down to none. The object's count follows the holders while the record's
// use count moves only when the object itself dies.
TEST(ReferenceCountTest, ListCopyAndReleaseLeaveTheStoresRecordIntact) {
    auto record = MakeAccount(L"10001");
    // A weak_ptr watches the record without owning it, so it does not disturb the use counts of 2
    // and 1 expected below.
    std::weak_ptr<entity::AccountInfo> watch = record;
    qmx::ZqSharedPtrT<IAccount> holder = AccountImpl::Create(record, true);
    // The bare pointer adds no reference. It is usable only while some handle keeps the object
    // alive, so it must not be passed to RefCount once holder has been emptied further down.
    IAccount* raw = holder.Get();
    {
        auto list = CreateObjectList<IAccount>();
        // The list is reference counted in the same way as its elements and also starts with one
        // reference, owned by its handle.
        EXPECT_EQ(RefCount(list.Get()), 1);
        // The list takes a reference of its own and leaves the caller's alone: holder plus list
        // makes 2.
        list->append(holder);
        EXPECT_EQ(RefCount(raw), 2);
        qmx::ZqSharedPtrT<IAccount> fetched;
        // item returns 0 on success and writes through the pointer it is given. std::addressof
        // yields the handle's real address even if the handle type overloads the unary & operator.
        // ASSERT ends the test on failure, so an unfilled handle is not examined.
        ASSERT_EQ(list->item(0, std::addressof(fetched)), 0);
        EXPECT_EQ(fetched.Get(), raw);
        // holder, the list and fetched each own one reference, hence 3. Fetching does not take the
        // element out of the list.
        EXPECT_EQ(RefCount(raw), 3);
    }  // list and fetched released
    // Locals die in reverse order, so fetched goes first (3 to 2) and then the list with its
    // element's reference (2 to 1). The record's count is still 2 because list and handles count
    // on the object, not on the record.
    EXPECT_EQ(RefCount(raw), 1);
    EXPECT_EQ(record.use_count(), 2);
    // Assigning an empty handle drops the final reference, 1 to 0. The object's destruction gives
    // up its shared_ptr, which takes the record's use count from 2 to 1 and leaves the local
    // record as sole owner.
    holder = qmx::ZqSharedPtrT<IAccount>();  // the last holder: the object is destroyed
    EXPECT_EQ(record.use_count(), 1);
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(record->localCode, L"10001");
    // A later query hands out a new object over the same record.
    auto again = AccountImpl::Create(record, true);
    // The text comes from the record, not from the destroyed object, so a second object made over
    // the same record reports the same code.
    EXPECT_EQ(TextOf(again->getLocalCode()), L"10001");
}

// Covers the two edge cases of handle assignment: source and target being the same handle, and a
// source that holds nothing.
TEST(ReferenceCountTest, SelfAssignmentAndNullHoldersAreSafe) {
    auto holder = AccountImpl::Create(MakeAccount(L"1"), true);
    IAccount* raw = holder.Get();
    auto& alias = holder;
    // Both names refer to one handle. An assignment that released the old pointer before taking
    // the new one would bring the count from 1 to 0 and destroy the object it is about to store;
    // the pointer and the count of 1 checked next rule that out.
    holder = alias;
    EXPECT_EQ(holder.Get(), raw);
    EXPECT_EQ(RefCount(raw), 1);

    qmx::ZqSharedPtrT<IAccount> empty;
    // Copy construction and copy assignment each meet a null pointer here. Neither may call AddRef
    // or Release through it, and the copy must come out null as well.
    qmx::ZqSharedPtrT<IAccount> copy(empty);
    copy = empty;
    EXPECT_TRUE(copy.IsNull());
}

// An account object reads its record on each getter call instead of taking a snapshot in Create,
// so a change to the record reaches objects that already exist.
TEST(ReferenceCountTest, SharedRecordShowsLaterRewrites) {
    auto record = MakeAccount(L"10001");
    auto account = AccountImpl::Create(record, true);
    // Keeps the pointer the getter returned, not a copy of the text. If it pointed straight into
    // the record's string, the assignment to detail1 would change or free the characters and the
    // comparison after it would break.
    const wchar_t* before = account->getAccountName().value;
    {
        // The inner block ends the lock's life before the getter is called again, so this thread
        // does not hold the write lock during that call.
        api::RecordWriteLock lock(record->lock);
        // detail1 is the field behind getAccountName: MakeAccount filled it with "Name 10001",
        // which is the text the first call returned.
        record->detail1 = L"Renamed";
    }
    // The text handed out before the rewrite is readable until the getter runs again.
    EXPECT_EQ(std::wstring(before), L"Name 10001");
    // This call replaces the text handed out earlier, so before must not be read from here on.
    // Code that needs the old value for longer has to copy it, as the std::wstring comparison
    // above does.
    EXPECT_EQ(TextOf(account->getAccountName()), L"Renamed");
}

// Pins down the index range, which is 0 to count - 1, and what happens to the caller's handle when
// item succeeds or refuses.
TEST(ObjectListTest, ItemFollowsAppendOrderAndRefusesPastTheEnd) {
    auto list = CreateObjectList<IAccount>();
    EXPECT_EQ(list->count(), 0u);
    auto sentinel = AccountImpl::Create(MakeAccount(L"9"), true);
    // The output handle starts out holding an object, which raises the sentinel's count to 2. Only
    // with a filled handle can the test tell "left untouched" from "set to null".
    qmx::ZqSharedPtrT<IAccount> out = sentinel;
    // With a count of 0 even index 0 is past the end. The refusal must leave the caller's handle
    // as it was, so callers cannot rely on it being cleared after an error.
    EXPECT_EQ(list->item(0, std::addressof(out)), qmx::kZqErrPastEnd);
    EXPECT_EQ(out.Get(), sentinel.Get());
    // The list is still empty, so this call has both a null output pointer and an index past the
    // end. The result shows that the null pointer is reported first.
    EXPECT_EQ(list->item(0, nullptr), api::kErrNotReady);

    auto a = AccountImpl::Create(MakeAccount(L"1"), true);
    auto b = AccountImpl::Create(MakeAccount(L"2"), true);
    auto c = AccountImpl::Create(MakeAccount(L"3"), true);
    list->append(a);
    list->append(b);
    list->append(c);
    // Index 2 is the last valid one with three elements and must give c, the third appended.
    ASSERT_EQ(list->item(2, std::addressof(out)), 0);
    EXPECT_EQ(out.Get(), c.Get());
    // Writing c into out replaced the sentinel it held, so the sentinel's count fell from 2 to 1.
    // Without that release each reuse of an output handle would leak an object.
    EXPECT_EQ(RefCount(sentinel.Get()), 1);  // the slot released what it held
    // Index 3 equals the count and is the first one refused, which guards against an off-by-one in
    // the range check.
    EXPECT_EQ(list->item(3, std::addressof(out)), qmx::kZqErrPastEnd);
}

// The list neither filters nor merges what it is given: duplicates and nulls take up entries like
// anything else, and each non-null entry owns a reference.
TEST(ObjectListTest, DuplicatesNullsClearAndRelease) {
    auto element = AccountImpl::Create(MakeAccount(L"1"), true);
    auto list = CreateObjectList<IAccount>();
    list->append(element);
    // The same object is appended a second time and gets a second entry with its own reference:
    // the local handle plus two entries makes 3.
    list->append(element);
    // A null handle is stored as an entry, so the count becomes 3 although only two entries hold
    // an object. Code that walks a list must therefore expect nulls.
    list->append(qmx::ZqSharedPtrT<IAccount>());
    EXPECT_EQ(list->count(), 3u);
    EXPECT_EQ(RefCount(element.Get()), 3);
    // out starts with the element so that a null afterwards can only come from item having written
    // it.
    qmx::ZqSharedPtrT<IAccount> out = element;
    // Fetching the null entry still returns 0. A successful result says that the index was valid,
    // not that the handle holds an object.
    ASSERT_EQ(list->item(2, std::addressof(out)), 0);
    EXPECT_TRUE(out.IsNull());

    // clear must release once per entry, not once per distinct object: two entries take the count
    // from 3 to 1. out is already null by now and holds nothing back.
    list->clear();
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(RefCount(element.Get()), 1);

    // An element held only by the list dies with the list's clear.
    auto record = MakeAccount(L"2");
    // The temporary handle from Create is gone at the end of this statement, which leaves the list
    // as the only owner of the object. The record's use count of 2 is the local pointer plus the
    // one inside that object.
    list->append(AccountImpl::Create(record, true));
    EXPECT_EQ(record.use_count(), 2);
    list->clear();
    EXPECT_EQ(record.use_count(), 1);

    // Releasing the list releases its elements; the caller's stay valid.
    list->append(element);
    // The list's only handle is replaced by an empty one, so the list is destroyed without a prior
    // clear. Its destructor must release the entry, taking the element from 2 back to 1, or
    // elements would leak with every discarded list.
    list = qmx::ZqSharedPtrT<api::ObjectList<IAccount>>();
    EXPECT_EQ(RefCount(element.Get()), 1);
    EXPECT_EQ(TextOf(element->getLocalCode()), L"1");
}

// The interfaces keep the documented operation order: the GUI and the API
// library are built apart and meet only through these slots.
TEST(InterfaceSlotTest, OperationsKeepTheirDocumentedSlots) {
    using namespace api;
    using namespace frontend;
    // One row per interface: the name is used to pick the first slot and to label a failure, and
    // slots holds the slot numbers of the members in the order in which the row lists them.
    struct Case {
        const char* interfaceName;
        std::vector<std::size_t> slots;
    };
    // The order inside a row is the thing under test, so it must not be sorted or regrouped, even
    // where it looks uneven, as with getAmount7 before getAmount6. A method inserted between count
    // and clear of IObjectList would turn 2, 3, 4, 5 into 2, 4, 5, 6 and fail. A method declared
    // after the last one listed shifts nothing and goes unnoticed until it is added to the row.
    const Case cases[] = {
        {"ISharedObject", SlotsOf(&qmx::ISharedObject::AddRef, &qmx::ISharedObject::Release)},
        {"IObjectList", SlotsOf(&ObjectList<IContract>::count, &ObjectList<IContract>::clear,
                                &ObjectList<IContract>::append, &ObjectList<IContract>::item)},
        {"IUnicodeStringList", SlotsOf(&IUnicodeStringList::count, &IUnicodeStringList::clear,
                                       &IUnicodeStringList::append, &IUnicodeStringList::item)},
        {"IUnsignedIntList", SlotsOf(&IUnsignedIntList::count, &IUnsignedIntList::clear,
                                     &IUnsignedIntList::append, &IUnsignedIntList::item)},
        {"IPositionEvalParamList",
         SlotsOf(&IPositionEvalParamList::count, &IPositionEvalParamList::clear,
                 &IPositionEvalParamList::append, &IPositionEvalParamList::item,
                 &IPositionEvalParamList::addPosition)},
        {"IAccount",
         SlotsOf(&IAccount::getLocalCode, &IAccount::getAccountName, &IAccount::getAeCode,
                 &IAccount::getForeignCode, &IAccount::getStatusLetter, &IAccount::getForeignType,
                 &IAccount::getDoneOrderSecondText, &IAccount::getTelephone,
                 &IAccount::getClientName, &IAccount::isLocal, &IAccount::getAnswerFlag)},
        {"IAccountProfile",
         SlotsOf(&IAccountProfile::getUserType, &IAccountProfile::getUserTypeFlag,
                 &IAccountProfile::getPermission1, &IAccountProfile::getPermission2,
                 &IAccountProfile::getPermission3, &IAccountProfile::getPermission4,
                 &IAccountProfile::getPermission5, &IAccountProfile::getFixedFlag,
                 &IAccountProfile::isSupervisor, &IAccountProfile::getMaxDContract,
                 &IAccountProfile::getPermissionValue)},
        {"IMarketDataPriceDetail",
         SlotsOf(&IMarketDataPriceDetail::getF004, &IMarketDataPriceDetail::getF005,
                 &IMarketDataPriceDetail::getOpenPrice, &IMarketDataPriceDetail::getHighPrice,
                 &IMarketDataPriceDetail::getLowPrice, &IMarketDataPriceDetail::getBestBid,
                 &IMarketDataPriceDetail::getBestAsk, &IMarketDataPriceDetail::getTurnover,
                 &IMarketDataPriceDetail::getPreviousClose, &IMarketDataPriceDetail::getLastPrice,
                 &IMarketDataPriceDetail::getBidIsAo, &IMarketDataPriceDetail::getAskIsAo,
                 &IMarketDataPriceDetail::getVolume, &IMarketDataPriceDetail::getChange,
                 &IMarketDataPriceDetail::getF047, &IMarketDataPriceDetail::getF002,
                 &IMarketDataPriceDetail::getF040Text, &IMarketDataPriceDetail::getF201Text,
                 &IMarketDataPriceDetail::getBidQuantity, &IMarketDataPriceDetail::getBidPrice,
                 &IMarketDataPriceDetail::getAskQuantity, &IMarketDataPriceDetail::getAskPrice,
                 &IMarketDataPriceDetail::getCode, &IMarketDataPriceDetail::getF000Text,
                 &IMarketDataPriceDetail::getUpdateCount)},
        {"ISingleOrder",
         SlotsOf(&ISingleOrder::setAction, &ISingleOrder::setOrderNumber,
                 &ISingleOrder::setQuantity, &ISingleOrder::setSide, &ISingleOrder::setOrderType,
                 &ISingleOrder::setAhft, &ISingleOrder::setPrice, &ISingleOrder::setStopPrice,
                 &ISingleOrder::setAccount, &ISingleOrder::setAe, &ISingleOrder::setInputSource,
                 &ISingleOrder::setAdvisory, &ISingleOrder::setTriggerContract,
                 &ISingleOrder::setStopCompareSide, &ISingleOrder::setStopCompareDirection,
                 &ISingleOrder::getAction, &ISingleOrder::getOrderNumber,
                 &ISingleOrder::getQuantity, &ISingleOrder::getSide, &ISingleOrder::getOrderType,
                 &ISingleOrder::getAhft, &ISingleOrder::getPrice, &ISingleOrder::getStopPrice,
                 &ISingleOrder::getAccount, &ISingleOrder::getAe, &ISingleOrder::getContractCode)},
        {"IOrderDetail",
         SlotsOf(&IOrderDetail::getContract, &IOrderDetail::getOrderNumber,
                 &IOrderDetail::getReferenceNumber, &IOrderDetail::getContractCode,
                 &IOrderDetail::getText4, &IOrderDetail::getText5, &IOrderDetail::getStatus,
                 &IOrderDetail::getInteger1, &IOrderDetail::getOrderTypeId,
                 &IOrderDetail::getOrderTypeName, &IOrderDetail::getInteger3,
                 &IOrderDetail::getInteger4, &IOrderDetail::getNumber1, &IOrderDetail::getNumber2,
                 &IOrderDetail::getText7, &IOrderDetail::getText8, &IOrderDetail::getText9,
                 &IOrderDetail::getText10, &IOrderDetail::getText11, &IOrderDetail::getIsLocal,
                 &IOrderDetail::getInteger5, &IOrderDetail::getText12, &IOrderDetail::getText13,
                 &IOrderDetail::getText14, &IOrderDetail::getText15, &IOrderDetail::getInteger6,
                 &IOrderDetail::getInteger7, &IOrderDetail::getNumber3, &IOrderDetail::getNumber4)},
        {"IOrderDetailView",
         SlotsOf(&IOrderDetailView::count, &IOrderDetailView::item, &IOrderDetailView::sort)},
        {"IStopOrderDetail",
         SlotsOf(&IStopOrderDetail::getOrderNumber, &IStopOrderDetail::getAccount,
                 &IStopOrderDetail::getTriggerContract, &IStopOrderDetail::getOrderContract,
                 &IStopOrderDetail::getTriggerPrice, &IStopOrderDetail::getCompareDirection,
                 &IStopOrderDetail::getCompareSide, &IStopOrderDetail::getStatus,
                 &IStopOrderDetail::getOrderPrice, &IStopOrderDetail::getQuantity,
                 &IStopOrderDetail::getSide, &IStopOrderDetail::getInputBy,
                 &IStopOrderDetail::getLastInteger)},
        {"IContract",
         SlotsOf(&IContract::getCommodity, &IContract::getCode, &IContract::getExchangeCode,
                 &IContract::getProductCode, &IContract::getType, &IContract::getMonth,
                 &IContract::getYear, &IContract::getSecondMonth, &IContract::getSecondYear,
                 &IContract::getIsLocal, &IContract::getIsWSeries, &IContract::getName,
                 &IContract::getStrikeText, &IContract::getStrike, &IContract::getValueA,
                 &IContract::getIsTradable, &IContract::getIsSpread, &IContract::getIsStockFuture,
                 &IContract::getPriceStep, &IContract::getValueB, &IContract::getOptionNumber,
                 &IContract::getMarginValue)},
        {"ICommodity",
         SlotsOf(&ICommodity::getProductCode, &ICommodity::getExchange, &ICommodity::getIsLocal,
                 &ICommodity::getName, &ICommodity::getMultiplier, &ICommodity::getLotSize,
                 &ICommodity::getRate, &ICommodity::getRateLabel, &ICommodity::getStrikeDecimals,
                 &ICommodity::getContractInfoValue, &ICommodity::getValuePerPoint)},
        {"IExchange", SlotsOf(&IExchange::getCode, &IExchange::getOrderTypes)},
        {"IOrderType", SlotsOf(&IOrderType::getId, &IOrderType::getName)},
        {"ILocationInfo", SlotsOf(&ILocationInfo::getName)},
        {"IDefaultContractInfo", SlotsOf(&IDefaultContractInfo::getCode)},
        {"IOpenInterestInfo",
         SlotsOf(&IOpenInterestInfo::getContractCode, &IOpenInterestInfo::getOpenInterest)},
        {"ITradingDate",
         SlotsOf(&ITradingDate::getDay, &ITradingDate::getMonth, &ITradingDate::getYear)},
        {"IPosition",
         SlotsOf(&IPosition::getContract, &IPosition::getLongQuantity, &IPosition::getShortQuantity,
                 &IPosition::getNetQuantity, &IPosition::getMultiplier, &IPosition::getNumber1,
                 &IPosition::getNumber2, &IPosition::getNumber3, &IPosition::getNumber4,
                 &IPosition::getValueB, &IPosition::getRate, &IPosition::getRateLabel,
                 &IPosition::getLotSize, &IPosition::getContractCode, &IPosition::getExchangeCode,
                 &IPosition::getProductCode, &IPosition::getStrikeText, &IPosition::getText5,
                 &IPosition::getMonth, &IPosition::getYear, &IPosition::getDisplayCode)},
        {"ITradePosition", SlotsOf(&ITradePosition::getContractCode, &ITradePosition::getPrice,
                                   &ITradePosition::getNumber1, &ITradePosition::getNumber2)},
        {"IBalance", SlotsOf(&IBalance::getLabel, &IBalance::getAmount1, &IBalance::getAmount2,
                             &IBalance::getAmount3, &IBalance::getAmount4, &IBalance::getAmount5,
                             &IBalance::getAmount6, &IBalance::getAmount7, &IBalance::getAmount8,
                             &IBalance::getAmount9, &IBalance::getAmount10)},
        {"IMarginCallDetail",
         SlotsOf(&IMarginCallDetail::getText1, &IMarginCallDetail::getText2,
                 &IMarginCallDetail::getText3, &IMarginCallDetail::getText4,
                 &IMarginCallDetail::getText5, &IMarginCallDetail::getText6,
                 &IMarginCallDetail::getText7, &IMarginCallDetail::getFigure1,
                 &IMarginCallDetail::getFigure2, &IMarginCallDetail::getFigure3,
                 &IMarginCallDetail::getFigure4, &IMarginCallDetail::getFigure5,
                 &IMarginCallDetail::getFigure6, &IMarginCallDetail::getFigure7,
                 &IMarginCallDetail::getFigure8, &IMarginCallDetail::getFlag1,
                 &IMarginCallDetail::getFlag2)},
        {"UserLoginResult", SlotsOf(&UserLoginResult::getCode, &UserLoginResult::getMessage,
                                    &UserLoginResult::getExtra)},
        {"PasswordChangeResult",
         SlotsOf(&PasswordChangeResult::getCode, &PasswordChangeResult::getMessage,
                 &PasswordChangeResult::getExtra)},
        {"OrderPlacedResult",
         SlotsOf(&OrderPlacedResult::getOrder, &OrderPlacedResult::getSuccess,
                 &OrderPlacedResult::getRequestKind, &OrderPlacedResult::getStopOrder,
                 &OrderPlacedResult::getCode)},
        {"SMSSendResult",
         SlotsOf(&SMSSendResult::getText, &SMSSendResult::getOrder, &SMSSendResult::getSuccess)},
        {"RollTradeInfoResult", SlotsOf(&RollTradeInfoResult::getQueryText,
                                        &RollTradeInfoResult::count, &RollTradeInfoResult::item)},
        {"PositionQueryResult",
         SlotsOf(&PositionQueryResult::getIsLocal, &PositionQueryResult::getSecondFlag,
                 &PositionQueryResult::getSecondFlagAgain, &PositionQueryResult::getCookie,
                 &PositionQueryResult::getAccount, &PositionQueryResult::count,
                 &PositionQueryResult::item, &PositionQueryResult::getSuccess)},
        {"BalanceQueryResult",
         SlotsOf(&BalanceQueryResult::getIsLocal, &BalanceQueryResult::getCookie,
                 &BalanceQueryResult::getAccount, &BalanceQueryResult::getAllowance,
                 &BalanceQueryResult::getAllowanceNumber, &BalanceQueryResult::count,
                 &BalanceQueryResult::item, &BalanceQueryResult::getSuccess)},
        {"SGetAllBalance_MultiCurrResult", SlotsOf(&SGetAllBalance_MultiCurrResult::getCookie,
                                                   &SGetAllBalance_MultiCurrResult::getAccount,
                                                   &SGetAllBalance_MultiCurrResult::getAmount1,
                                                   &SGetAllBalance_MultiCurrResult::getAmount2,
                                                   &SGetAllBalance_MultiCurrResult::getAmount3,
                                                   &SGetAllBalance_MultiCurrResult::getAmount3Plus4,
                                                   &SGetAllBalance_MultiCurrResult::getAmount4,
                                                   &SGetAllBalance_MultiCurrResult::getAmount5,
                                                   &SGetAllBalance_MultiCurrResult::getAmount7,
                                                   &SGetAllBalance_MultiCurrResult::getAmount6,
                                                   &SGetAllBalance_MultiCurrResult::getAmount8)},
        {"GetSupervisorEquityResult",
         SlotsOf(&GetSupervisorEquityResult::getCookie, &GetSupervisorEquityResult::getAccount,
                 &GetSupervisorEquityResult::getEquity1, &GetSupervisorEquityResult::getEquity2,
                 &GetSupervisorEquityResult::getEquity3)},
        {"GetMarginCallList_WithNetOptValueResult",
         SlotsOf(&GetMarginCallList_WithNetOptValueResult::getCookie,
                 &GetMarginCallList_WithNetOptValueResult::getSuccess,
                 &GetMarginCallList_WithNetOptValueResult::count,
                 &GetMarginCallList_WithNetOptValueResult::item)},
        {"StopOrderQueryResult",
         SlotsOf(&StopOrderQueryResult::getCookie, &StopOrderQueryResult::getQueryText,
                 &StopOrderQueryResult::getSuccess, &StopOrderQueryResult::count,
                 &StopOrderQueryResult::item)},
        {"PositionEvalResult",
         SlotsOf(&PositionEvalResult::getCookie, &PositionEvalResult::getMargin)},
        {"QueryServerTimeResult",
         SlotsOf(&QueryServerTimeResult::getCookie, &QueryServerTimeResult::getTime)},
        {"MarketDataPriceUpdateResult",
         SlotsOf(&MarketDataPriceUpdateResult::count, &MarketDataPriceUpdateResult::find,
                 &MarketDataPriceUpdateResult::item)},
    };
    for (const Case& c : cases) {
        // The rows other than ISharedObject start at slot 2 because AddRef and Release take slots
        // 0 and 1 ahead of them. The name is wrapped in std::string because == on two char
        // pointers would compare addresses, not text.
        const std::size_t first = std::string(c.interfaceName) == "ISharedObject" ? 0 : 2;
        // The run is as long as the row: IExchange with two members must give 2 and 3. EXPECT lets
        // the loop go on after a mismatch, so one run reports every interface that moved, each by
        // name.
        EXPECT_EQ(c.slots, ConsecutiveSlots(first, c.slots.size())) << c.interfaceName;
    }
}

}  // namespace
}  // namespace dorvane::vexa::test
