// The ten order operations: the order record each one hands to the agent (field by field, as
// the operations' table gives them), the advisory questions, the confirmation with its
// duplicate indication, amends and their queue, and refusals that send nothing.
#include <gtest/gtest.h>

#include <functional>

#include "OrderTestSupport.h"
#include "gui/common/WindowKit.h"

namespace {

using namespace vexa_test;

// The literal is too large for a positive int, so the explicit cast turns it into a negative one.
// Tests script it as the agent's answer to placeOrder and expect the very same value back from the
// operation, not kOrderNotSent.
constexpr int kNotReady = static_cast<int>(0x83000006u);

// The fields of a sent order record; unset means the operation left the field alone.
struct Fields {
    // Each case sets its own action, so the 0 here matches none of them. The values in use are 1
    // for ticket, plain and quick orders, 2 for a new stop order, 3 for a cancel, 4 for a
    // withdrawal, 5 for a re-input, 6 for a replaced stop order and 7 for a stop turned into an
    // order.
    std::int32_t action = 0;
    std::optional<std::wstring> orderNumber;
    std::optional<std::uint32_t> quantity, side, orderType, ahft;
    std::optional<double> price, stopPrice;
    std::optional<std::wstring> account, ae;
    // Compared in every case, because it has a default instead of being optional. New and replaced
    // stop orders expect "OS", and a quick order expects whatever source its caller passed.
    std::wstring inputSource = L"NC";
    bool advisory = false;
    std::optional<std::wstring> triggerContract;
    // Plain integers, so a comparison left alone and one set to 0 look the same here.
    std::int32_t compareSide = 0, compareDirection = 0;
    // Not part of the order record: it is the flag of the last send. Plain values, non-interactive
    // quick orders, and placing, replacing or withdrawing a stop order expect 0; the other
    // operations expect 1.
    int progress = 1;
};

// The name is printed with each failed check, since all cases share these lines and the line
// number alone would not tell which one failed.
void ExpectFields(const OrderWorld& world, const Fields& want, const char* name) {
    const auto sent = world.SentOrders();
    // ASSERT leaves this helper when the count is not one, which keeps sent[0] below from reading
    // an empty list. It does not stop the calling test, so the remaining cases still run.
    ASSERT_EQ(sent.size(), 1u) << name;
    const FakeSingleOrder& got = *sent[0];
    EXPECT_EQ(got.action, want.action) << name;
    EXPECT_EQ(got.orderNumber.value, want.orderNumber) << name;
    EXPECT_EQ(got.quantity, want.quantity) << name;
    EXPECT_EQ(got.side, want.side) << name;
    EXPECT_EQ(got.orderType, want.orderType) << name;
    EXPECT_EQ(got.ahft, want.ahft) << name;
    // Prices are compared exactly, without a tolerance. That works because the values used, such
    // as 102 or 101.5, have an exact binary form.
    EXPECT_EQ(got.price, want.price) << name;
    EXPECT_EQ(got.stopPrice, want.stopPrice) << name;
    EXPECT_EQ(got.account.value, want.account) << name;
    EXPECT_EQ(got.ae.value, want.ae) << name;
    // The expected text is wrapped in an optional to match the recorded one, so an operation that
    // sets no input source at all fails here.
    EXPECT_EQ(got.inputSource.value, std::optional<std::wstring>(want.inputSource)) << name;
    EXPECT_EQ(got.advisory, want.advisory) << name;
    EXPECT_EQ(got.triggerContract.value, want.triggerContract) << name;
    EXPECT_EQ(got.stopCompareSide, want.compareSide) << name;
    EXPECT_EQ(got.stopCompareDirection, want.compareDirection) << name;
    // Read from the world after the send, so it belongs to the order above only because exactly
    // one was sent.
    EXPECT_EQ(world.LastProgressFlag(), want.progress) << name;
}

// A working order of the book: HSIZ4, sell 3 at 20010, T+1, stop 19990.
qmx::ZqSharedPtrT<FakeApiOrder> WorkingOrder(OrderWorld& world, bool withStop = true) {
    auto order = MakeApi<FakeApiOrder>();
    // The order refers to the world's own local contract, so it must be built from the same world
    // the operation runs in.
    order->contract = world.local.Get();
    order->orderNumber = L"123";
    // Differs from the order number on purpose of the checks: cancels expect "123" in the record,
    // so picking up this number instead would show.
    order->referenceNumber = L"0";
    order->side = 0;
    // Comes back as ahft 512 in the cancel and re-input cases, which is how they check that the
    // order's session is carried over.
    order->session = 512;
    order->account = L"ACC1";
    order->aeCode = L"AE7";
    order->price = 20010;
    order->quantity = 3;
    // With nothing filled, the ordered and the open quantity are both 3, the figure the cancel
    // cases expect.
    order->filled = 0;
    order->orderType = 2;
    // Without this the stop price stays unset, not 0, and the cancel must then leave the record's
    // stop price unset as well.
    if (withStop) order->stopPrice = 19990;
    return order;
}

// A stop order that knows its number, account and contract and answers empty or 0 to everything
// else. That is enough for a withdrawal, whose record carries just the number and the account. The
// texts are public members so that a case can change one before handing the order over.
class FakeStopOrder final : public qmx::ZqSharedObjectImplT<api::IStopOrderDetail> {
public:
    // The one contract text answers for both the trigger contract and the order contract, so
    // changing it to an unknown code makes both unknown.
    Text number = L"S9", account = L"ACC1", contract = L"HSIZ4";
    api::OptionalText getOrderNumber() const override { return number.get(); }
    api::OptionalText getAccount() const override { return account.get(); }
    api::OptionalText getTriggerContract() const override { return contract.get(); }
    api::OptionalText getOrderContract() const override { return contract.get(); }
    api::OptionalValue<double> getTriggerPrice() const override { return {}; }
    std::int32_t getCompareDirection() const override { return 0; }
    std::int32_t getCompareSide() const override { return 0; }
    api::OptionalText getStatus() const override { return {}; }
    api::OptionalValue<double> getOrderPrice() const override { return {}; }
    api::OptionalValue<std::int32_t> getQuantity() const override { return {}; }
    api::OptionalValue<std::int32_t> getSide() const override { return {}; }
    api::OptionalText getInputBy() const override { return {}; }
    api::OptionalValue<std::int32_t> getLastInteger() const override { return {}; }
};

// The ticket's fields with a good order in them (HSIZ4, ACC1, 20000, 2).
struct Ticket {
    // The values are texts, as a trader would type them, so parsing them is part of what the cases
    // test. Each case changes just the field it is about.
    TestField account{L"ACC1"}, contract{L"HSIZ4"}, price{L"20000"}, quantity{L"2"};
    TestField stop{L"19990"};
    // Says whether the limit-price field is handed over at all; the text in it stays 19990 either
    // way.
    bool stopVisible = false;
    TestCombo type;
    // Goes from the position chosen in the type list to an order type: with {{0, 2}, {1, 11}} and
    // position 1 chosen, the order gets type 11. Left empty, it has no say in the local cases.
    OrderTypeMap map;
    TestCheck ao, tPlusOne, advisory;
    bool withAdvisory = false;
    int Place(OrderWorld& world, int side = 1) {
        // A hidden limit-price field and a missing advisory box are passed as null, not as empty
        // controls. This is why the plain ticket expects no stop price although its stop field
        // holds 19990.
        return world.Helper().PlaceOrderFromTicket(side, account, type, contract, price, quantity,
                                                   stopVisible ? &stop : nullptr, ao, tPlusOne,
                                                   withAdvisory ? &advisory : nullptr, map);
    }
};

// The record a plain BUY ticket must give, used as the starting point for the other cases: each
// copies it and changes what its operation does differently, so a case's own lines show its rule.
Fields TicketFields() {
    Fields f;
    f.action = 1;
    f.quantity = 2;
    f.side = 1;
    f.orderType = 2;
    // An explicit 0, not unset: the operation must write the field even when T+1 is not ticked.
    f.ahft = 0;
    f.price = 20000;
    f.account = L"ACC1";
    // No field of the ticket and no argument of the other operations holds this text, so the
    // operation has to find it by itself from the account.
    f.ae = L"AE7";
    return f;
}

// One row of the table: run prepares the world and makes a single sending call, and want is
// compared with the record afterwards. A run that sends twice fails on the count.
struct OperationCase {
    const char* name;
    // The controls live inside the lambda and are gone when the record is checked, so the
    // comparison rests on what the record itself holds.
    std::function<int(OrderWorld&)> run;
    Fields want;
};

TEST(OrderOperations, EachOperationFillsTheOrderRecordAsItsTableSays) {
    const std::vector<OperationCase> cases = {
        {"ticket, local limit", [](OrderWorld& w) { return Ticket{}.Place(w); }, TicketFields()},
        {"ticket, AO",
         [](OrderWorld& w) {
             // The deviation prompt never shows for AO, whatever the price.
             w.host.settings.setPromptPrice(true);
             // A last price of 100 is 19900 away from the ticket's 20000. Any deviation question
             // would land in the world's shown messages, which the loop at the end requires to be
             // empty.
             auto last = MakeApi<FakeApiPrice>();
             last->last = 100;
             w.agent->prices[L"HSIZ4"] = last.Get();
             Ticket t;
             t.ao.checked = true;
             return t.Place(w);
         },
         [] {
             // AO changes the order type from 2 to 3 and nothing else: the price typed, 20000,
             // still goes out.
             Fields f = TicketFields();
             f.orderType = 3;
             return f;
         }()},
        {"ticket, T+1",
         [](OrderWorld& w) {
             Ticket t;
             t.tPlusOne.checked = true;
             return t.Place(w);
         },
         [] {
             // The ticked box comes out as 512 in ahft, in place of the plain ticket's 0.
             Fields f = TicketFields();
             f.ahft = 512;
             return f;
         }()},
        {"ticket, foreign futures without a type chosen",
         [](OrderWorld& w) {
             Ticket t;
             t.contract.value = L"CLF5";
             // The map offers type 11 for position 0, but nothing is chosen in the list. The order
             // must keep type 2, so "nothing chosen" may not be taken for the first position.
             t.map = {{0, 11}};
             return t.Place(w, 0);
         },
         [] {
             Fields f = TicketFields();
             f.side = 0;
             // Foreign contracts go out under another account than the one typed: ACC1 on the
             // ticket becomes F-ACC1 in the record.
             f.account = L"F-ACC1";
             return f;
         }()},
        {"ticket, foreign futures with a type chosen",
         [](OrderWorld& w) {
             Ticket t;
             t.contract.value = L"CLF5";
             t.type.selection = 1;
             // Position 1 is chosen, so the map gives 11. Position 0 maps to 2, which is also the
             // type used without a choice, so a wrong lookup would be visible.
             t.map = {{0, 2}, {1, 11}};
             return t.Place(w);
         },
         [] {
             Fields f = TicketFields();
             f.orderType = 11;
             f.account = L"F-ACC1";
             return f;
         }()},
        {"ticket, foreign market order at price 0 far from the last price",
         [](OrderWorld& w) {
             // A market order has no price to deviate: no deviation question.
             w.host.settings.setPromptPrice(true);
             auto last = MakeApi<FakeApiPrice>();
             // Measured against the ticket's price of 0, the deviation would be 2648.8, so a
             // missing exception for market orders would bring up the question and fail the case.
             last->last = 2648.8;
             w.agent->prices[L"CLF5"] = last.Get();
             Ticket t;
             t.contract.value = L"CLF5";
             t.price.value = L"0";
             t.type.selection = 1;
             t.map = {{0, 2}, {1, 1}};
             return t.Place(w);
         },
         [] {
             Fields f = TicketFields();
             f.orderType = 1;
             // The 0 is sent as a real value; a market order does not leave the price unset.
             f.price = 0;
             f.account = L"F-ACC1";
             return f;
         }()},
        {"ticket, foreign option ignores the type chosen",
         [](OrderWorld& w) {
             // Turns the world's foreign contract into an option. The position chosen would map to
             // type 11, yet the order must go out as type 2, while the account is still exchanged
             // for F-ACC1.
             w.foreign->type = 'C';
             Ticket t;
             t.contract.value = L"CLF5";
             t.type.selection = 1;
             t.map = {{1, 11}};
             return t.Place(w);
         },
         [] {
             Fields f = TicketFields();
             f.account = L"F-ACC1";
             return f;
         }()},
        {"ticket, limit-price field shown",
         [](OrderWorld& w) {
             Ticket t;
             t.stopVisible = true;
             return t.Place(w);
         },
         [] {
             Fields f = TicketFields();
             f.stopPrice = 19990;
             return f;
         }()},
        {"ticket, advisory by staff (type 0)",
         [](OrderWorld& w) {
             Ticket t;
             t.withAdvisory = true;
             t.advisory.checked = true;
             const int rc = t.Place(w);
             // Sending clears the box, so that the next order is not advisory by accident. It is
             // checked inside the lambda because the ticket does not outlive it.
             EXPECT_FALSE(t.advisory.checked);
             return rc;
         },
         [] {
             Fields f = TicketFields();
             f.advisory = true;
             return f;
         }()},
        {"ticket, advisory by staff (type 2)",
         [](OrderWorld& w) {
             // User type 2 is treated like type 0 here: the order is sent with the advisory flag.
             // Type 1 is refused, as the refusal table shows.
             w.profile->userType = 2;
             Ticket t;
             t.withAdvisory = true;
             t.advisory.checked = true;
             return t.Place(w);
         },
         [] {
             Fields f = TicketFields();
             f.advisory = true;
             return f;
         }()},
        {"ticket, advisory box present but clear",
         [](OrderWorld& w) {
             Ticket t;
             t.withAdvisory = true;
             const int rc = t.Place(w);
             // Neither count can be negative, so a sum of 0 proves that neither the declaration
             // nor the reminder was shown.
             EXPECT_EQ(w.notices.declarations + w.notices.reminders, 0);
             return rc;
         },
         TicketFields()},
        {"cancel",
         [](OrderWorld& w) { return w.Helper().CancelOrder(WorkingOrder(w).Get(), false); },
         [] {
             // A cancel repeats the working order's own values, with its session as ahft. It
             // starts from empty fields and not from the ticket's, since nothing here comes from a
             // ticket.
             Fields f;
             f.action = 3;
             f.orderNumber = L"123";
             f.quantity = 3;
             f.side = 0;
             f.orderType = 2;
             f.ahft = 512;
             f.price = 20010;
             f.stopPrice = 19990;
             f.account = L"ACC1";
             f.ae = L"AE7";
             return f;
         }()},
        {"cancel without a stop price",
         [](OrderWorld& w) { return w.Helper().CancelOrder(WorkingOrder(w, false).Get(), true); },
         [] {
             // This cancel is called with true, which asks for the confirmation, and the world's
             // default answer lets it through. The missing stop price must stay unset in the
             // record.
             Fields f;
             f.action = 3;
             f.orderNumber = L"123";
             f.quantity = 3;
             f.side = 0;
             f.orderType = 2;
             f.ahft = 512;
             f.price = 20010;
             f.account = L"ACC1";
             f.ae = L"AE7";
             return f;
         }()},
        {"amend: the cancel of the current quantity",
         [](OrderWorld& w) {
             // The new price 20020 and the new quantity 2 must not appear in what is sent now.
             // They wait in the executor's queue under the order's number until the re-input.
             TestField price(L"20020"), current(L"3"), wanted(L"2");
             return w.Helper().AmendOrder(WorkingOrder(w).Get(), price, nullptr, current, wanted);
         },
         [] {
             // Unlike a plain cancel, the first half of an amend fills just the action, the number
             // and the current quantity; side, price, account and the rest stay unset.
             Fields f;
             f.action = 3;
             f.orderNumber = L"123";
             f.quantity = 3;
             return f;
         }()},
        {"re-input of an amend",
         [](OrderWorld& w) {
             // The working order has a stop price of 19990, but none is given here, and the record
             // must then have none: the re-input takes it from the argument and not from the old
             // order.
             return w.Helper().SendPendingAmend(WorkingOrder(w).Get(), 20020.0, std::nullopt, 2);
         },
         [] {
             // The re-input is a new order, so it carries no order number. Side, type, session and
             // account come from the old order; price and quantity come from the amend.
             Fields f;
             f.action = 5;
             f.quantity = 2;
             f.side = 0;
             f.orderType = 2;
             f.ahft = 512;
             f.price = 20020;
             f.account = L"ACC1";
             f.ae = L"AE7";
             return f;
         }()},
        {"re-input of an amend with a limit price",
         [](OrderWorld& w) {
             return w.Helper().SendPendingAmend(WorkingOrder(w).Get(), 20020.0, 19980.0, 2);
         },
         [] {
             Fields f;
             f.action = 5;
             f.quantity = 2;
             f.side = 0;
             f.orderType = 2;
             f.ahft = 512;
             f.price = 20020;
             // The limit price given with the amend, 19980, wins over the old order's 19990.
             f.stopPrice = 19980;
             f.account = L"ACC1";
             f.ae = L"AE7";
             return f;
         }()},
        {"plain values",
         [](OrderWorld& w) {
             return w.Helper().PlaceOrderValues(L"HSIZ4", L"ACC1", 1, 20000, 0, 2, 512);
         },
         [] {
             Fields f = TicketFields();
             f.ahft = 512;
             // The 0 passed as stop price is recorded as 0. This operation has no way to say "no
             // stop price", unlike the ticket, which leaves the field unset.
             f.stopPrice = 0;
             f.progress = 0;
             return f;
         }()},
        {"quick order",
         [](OrderWorld& w) {
             int error = -1;
             // The price and the quantity are texts here too. The flag before the stop text says
             // whether that text counts, and the last flag tells an interactive order from one
             // placed by a rule.
             const int rc = w.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 6, 0, L"20000", false,
                                                       L"", L"2", 512, L"OT", true, &error);
             // Success must be reported through the error output as well as through the result.
             EXPECT_EQ(error, kFieldErrorNone);
             return rc;
         },
         [] {
             Fields f = TicketFields();
             f.side = 0;
             f.orderType = 6;
             f.ahft = 512;
             f.inputSource = L"OT";
             return f;
         }()},
        {"quick order with a stop price, not interactive",
         [](OrderWorld& w) {
             int error = -1;
             // With the flag set, the text 19000 becomes the stop price. The interactive flag is
             // off, which shows in the expected progress of 0.
             return w.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"20000", true, L"19000",
                                               L"2", 0, L"NC", false, &error);
         },
         [] {
             Fields f = TicketFields();
             f.stopPrice = 19000;
             f.progress = 0;
             return f;
         }()},
        {"stop order: buy, markup 2 on trigger 100",
         [](OrderWorld& w) {
             TestField account(L"ACC1"), contract(L"HSIZ4"), trigger(L"100"), quantity(L"2"),
                 markup(L"2");
             return w.Helper().PlaceStopOrder(1, account, contract, trigger, 2, 1, L"", L"",
                                              quantity, markup, 512);
         },
         [] {
             Fields f = TicketFields();
             f.action = 2;
             f.ahft = 512;
             // A buy adds the markup to the trigger: 100 + 2 = 102. The trigger price itself
             // travels in the stop price field.
             f.price = 102;
             f.stopPrice = 100;
             f.inputSource = L"OS";
             f.triggerContract = L"HSIZ4";
             f.compareSide = 2;
             f.compareDirection = 1;
             f.progress = 0;
             return f;
         }()},
        {"stop order: sell, markup 2 on trigger 100",
         [](OrderWorld& w) {
             TestField account(L"ACC1"), contract(L"HSIZ4"), trigger(L"100"), quantity(L"2"),
                 markup(L"2");
             return w.Helper().PlaceStopOrder(0, account, contract, trigger, 0, 0, L"", L"",
                                              quantity, markup, 0);
         },
         [] {
             Fields f = TicketFields();
             f.action = 2;
             f.side = 0;
             // A sell takes the markup off the trigger: 100 - 2 = 98. So for both sides a positive
             // markup moves the order price in the direction that makes a fill more likely.
             f.price = 98;
             f.stopPrice = 100;
             f.inputSource = L"OS";
             f.triggerContract = L"HSIZ4";
             f.progress = 0;
             return f;
         }()},
        {"stop order: a markup that is not a number",
         [](OrderWorld& w) {
             TestField account(L"ACC1"), contract(L"HSIZ4"), trigger(L"100"), quantity(L"2"),
                 markup(L"x");
             return w.Helper().PlaceStopOrder(1, account, contract, trigger, 1, 0, L"", L"",
                                              quantity, markup, 0);
         },
         [] {
             Fields f = TicketFields();
             f.action = 2;
             // A markup that cannot be read counts as none, leaving the trigger price of 100. It
             // is not an error: the loop below also requires that no message was shown.
             f.price = 100;
             f.stopPrice = 100;
             f.inputSource = L"OS";
             f.triggerContract = L"HSIZ4";
             f.compareSide = 1;
             f.progress = 0;
             return f;
         }()},
        {"stop order: a limit price and a given contract code",
         [](OrderWorld& w) {
             // The contract field holds a text that is not the code. The code HSIZ4 is passed
             // separately to find the contract, while the trigger contract in the record keeps the
             // field's text.
             TestField account(L"ACC1"), contract(L"HSI Dec"), trigger(L"100"), quantity(L"2"),
                 markup(L"2");
             return w.Helper().PlaceStopOrder(1, account, contract, trigger, 1, 0, L"HSIZ4",
                                              L"101.5", quantity, markup, 0);
         },
         [] {
             Fields f = TicketFields();
             f.action = 2;
             // A limit price that is given goes before the markup, which would have made it 100 +
             // 2 = 102.
             f.price = 101.5;
             f.stopPrice = 100;
             f.inputSource = L"OS";
             f.triggerContract = L"HSI Dec";
             f.compareSide = 1;
             f.progress = 0;
             return f;
         }()},
        {"withdraw a stop order",
         [](OrderWorld& w) { return w.Helper().WithdrawStopOrder(MakeApi<FakeStopOrder>().Get()); },
         [] {
             // Number and account are all a withdrawal fills in; the AE stays unset too, although
             // the account is known.
             Fields f;
             f.action = 4;
             f.orderNumber = L"S9";
             f.account = L"ACC1";
             f.progress = 0;
             return f;
         }()},
        {"replace a stop order",
         [](OrderWorld& w) {
             TestField account(L"ACC1"), contract(L"HSIZ4"), trigger(L"100"), quantity(L"2");
             return w.Helper().AmendStopOrder(L"S9", 1, account, contract, trigger, 2, 1, L"HSIZ4",
                                              L"101", quantity, 512);
         },
         [] {
             // The replacement is a full new stop order plus the number of the old one. It takes
             // its price from the text 101, as this operation has no markup.
             Fields f = TicketFields();
             f.action = 6;
             f.orderNumber = L"S9";
             f.ahft = 512;
             f.price = 101;
             f.stopPrice = 100;
             f.inputSource = L"OS";
             f.triggerContract = L"HSIZ4";
             f.compareSide = 2;
             f.compareDirection = 1;
             f.progress = 0;
             return f;
         }()},
        {"stop order to a normal order",
         [](OrderWorld& w) {
             TestField account(L"ACC1"), contract(L"HSIZ4"), price(L"20050"), quantity(L"1");
             return w.Helper().ConvertStopToOrder(L"S9", 0, account, contract, price, quantity,
                                                  512);
         },
         [] {
             Fields f = TicketFields();
             f.action = 7;
             f.orderNumber = L"S9";
             f.side = 0;
             f.quantity = 1;
             f.ahft = 512;
             f.price = 20050;
             // The order price is written to the stop price as well, so both are 20050. The source
             // is back to "NC" and the progress flag to 1, as for an order from the ticket.
             f.stopPrice = 20050;
             return f;
         }()},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps settings, prices and sent orders of one case out of the
        // next, and makes the count of one sent order meaningful.
        OrderWorld world;
        EXPECT_EQ(c.run(world), 0) << c.name;
        ExpectFields(world, c.want, c.name);
        // A successful operation is silent: a message or a question shown on the way fails the
        // case even when the record is right.
        EXPECT_TRUE(world.Shown().empty()) << c.name;
    }
}

// One refusal: run must return kOrderNotSent, and shown lists the exact messages in order. An
// empty list means that the refusal has to be silent.
struct RefusalCase {
    const char* name;
    std::function<int(OrderWorld&)> run;
    std::vector<std::wstring> shown;
};

TEST(OrderOperations, ARefusalSendsNothingAndReturnsNotSent) {
    const std::vector<RefusalCase> cases = {
        {"ticket: bad price, focus on the price",
         [](OrderWorld& w) {
             Ticket t;
             t.price.value = L"abc";
             const int rc = t.Place(w);
             // The count, not just the fact, is checked: the field in error gets the focus once,
             // so the trader can correct it straight away.
             EXPECT_EQ(t.price.focused, 1);
             return rc;
         },
         {L"Please enter number for price."}},
        {"ticket: bad limit price",
         [](OrderWorld& w) {
             Ticket t;
             t.stopVisible = true;
             // An empty text is refused as soon as the field is visible. When the field is hidden,
             // it is not passed and its content does not matter.
             t.stop.value = L"";
             const int rc = t.Place(w);
             EXPECT_EQ(t.stop.focused, 1);
             return rc;
         },
         {L"Stop price, Pleast enter number"}},
        {"ticket: a client's advisory order",
         [](OrderWorld& w) {
             w.profile->userType = 1;
             Ticket t;
             t.withAdvisory = true;
             t.advisory.checked = true;
             const int rc = t.Place(w);
             // A client gets the reminder in place of the staff declaration. The order is dropped
             // and the box cleared, so placing again sends an ordinary order.
             EXPECT_EQ(w.notices.reminders, 1);
             EXPECT_EQ(w.notices.declarations, 0);
             EXPECT_FALSE(t.advisory.checked);
             return rc;
         },
         {}},
        {"ticket: the staff declaration answered No",
         [](OrderWorld& w) {
             w.notices.answer = false;
             Ticket t;
             t.withAdvisory = true;
             t.advisory.checked = true;
             const int rc = t.Place(w);
             EXPECT_EQ(w.notices.declarations, 1);
             return rc;
         },
         {}},
        {"ticket: the confirmation cancelled",
         [](OrderWorld& w) {
             // The confirmation appears for tickets only with this setting on; without it the
             // host's answer would not be asked for and the order would go out.
             w.host.settings.setPromptPlaceOrder(true);
             w.host.answer = false;
             return Ticket{}.Place(w);
         },
         {}},
        {"cancel: the confirmation cancelled",
         [](OrderWorld& w) {
             w.host.answer = false;
             return w.Helper().CancelOrder(WorkingOrder(w).Get(), true);
         },
         {}},
        {"amend: a larger new quantity",
         [](OrderWorld& w) {
             // The new quantity 4 is above the current 3. An equal quantity is accepted, as the
             // queue test further down shows.
             TestField price(L"20020"), current(L"3"), wanted(L"4");
             const int rc =
                 w.Helper().AmendOrder(WorkingOrder(w).Get(), price, nullptr, current, wanted);
             EXPECT_EQ(wanted.focused, 1);
             // The refusal must come before the new values are queued, or leave none behind, as no
             // cancel was sent that they could follow.
             EXPECT_FALSE(w.executor.hasPendingAmend(L"123"));
             return rc;
         },
         {L"New quantity can not more then old quantity"}},
        {"amend: a bad limit price",
         [](OrderWorld& w) {
             TestField price(L"20020"), limit(L"x"), current(L"3"), wanted(L"2");
             const int rc =
                 w.Helper().AmendOrder(WorkingOrder(w).Get(), price, &limit, current, wanted);
             EXPECT_EQ(limit.focused, 1);
             return rc;
         },
         {L"Please enter number for Stop price."}},
        {"amend: an order without a number",
         [](OrderWorld& w) {
             auto order = WorkingOrder(w);
             // The queue of pending amends is keyed by the order number, so an order that has none
             // cannot be amended. No field is at fault, hence no message.
             order->orderNumber = Text();
             TestField price(L"20020"), current(L"3"), wanted(L"2");
             return w.Helper().AmendOrder(order.Get(), price, nullptr, current, wanted);
         },
         {}},
        {"re-input: nothing open",
         [](OrderWorld& w) {
             // With a quantity of 0 there is nothing left to enter again, so no order is sent.
             return w.Helper().SendPendingAmend(WorkingOrder(w).Get(), 20020.0, std::nullopt, 0);
         },
         {}},
        {"plain values: a negative quantity",
         [](OrderWorld& w) {
             return w.Helper().PlaceOrderValues(L"HSIZ4", L"ACC1", 1, 20000, 0, -2, 0);
         },
         {}},
        {"quick order: unknown account",
         [](OrderWorld& w) {
             int error = -1;
             const int rc = w.Helper().PlaceQuickOrder(L"HSIZ4", L"X", 2, 1, L"1", false, L"", L"1",
                                                       0, L"NC", true, &error);
             EXPECT_EQ(error, kFieldErrorAccount);
             return rc;
         },
         {L"Can not find account number X"}},
        {"quick order: bad stop price",
         [](OrderWorld& w) {
             int error = -1;
             const int rc = w.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"1", true, L"y",
                                                       L"1", 0, L"NC", true, &error);
             EXPECT_EQ(error, kFieldErrorPrice);
             return rc;
         },
         {L"Please enter number for Stop price."}},
        {"quick order: the confirmation cancelled",
         [](OrderWorld& w) {
             w.host.settings.setPromptPlaceOrder(true);
             w.host.answer = false;
             int error = -1;
             const int rc = w.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"1", false, L"",
                                                       L"1", 0, L"NC", true, &error);
             // A confirmation answered with Cancel has its own field error, so a caller can tell
             // the trader's decision from a wrong input.
             EXPECT_EQ(error, kFieldErrorNotSent);
             return rc;
         },
         {}},
        {"stop order: an empty limit price when replacing, focus on the trigger",
         [](OrderWorld& w) {
             TestField account(L"ACC1"), contract(L"HSIZ4"), trigger(L"100"), quantity(L"2");
             // An empty price is refused here, while placing a stop order with an empty price text
             // falls back on the markup. The price arrives as a text and not as a field, so the
             // focus goes to the trigger.
             const int rc = w.Helper().AmendStopOrder(L"S9", 1, account, contract, trigger, 0, 0,
                                                      L"HSIZ4", L"", quantity, 0);
             EXPECT_EQ(trigger.focused, 1);
             return rc;
         },
         {L"Please input price"}},
        {"withdraw a stop order of an unknown contract",
         [](OrderWorld& w) {
             auto stop = MakeApi<FakeStopOrder>();
             stop->contract = L"XXX";
             return w.Helper().WithdrawStopOrder(stop.Get());
         },
         {L"Can not find the contract."}},
        {"stop to order: no right for the contract",
         [](OrderWorld& w) {
             // Clearing this entry of the profile takes away the right for the contract. The
             // refusal shows no message.
             w.profile->permissions[3] = 0;
             TestField account(L"ACC1"), contract(L"HSIZ4"), price(L"20050"), quantity(L"1");
             return w.Helper().ConvertStopToOrder(L"S9", 0, account, contract, price, quantity, 0);
         },
         {}},
    };
    for (const auto& c : cases) {
        OrderWorld world;
        // All refusals give the same result, different from an agent's own code, which is passed
        // through as it is.
        EXPECT_EQ(c.run(world), kOrderNotSent) << c.name;
        EXPECT_EQ(world.SentCount(), 0) << c.name;
        EXPECT_EQ(world.Shown(), c.shown) << c.name;
    }
}

// While the gateway link is down, what the trader starts says so before any question (the
// confirmation, the advisory declaration) and sends nothing; a rule's own order goes to the
// library, which answers it as not sent. Once the link is back the same order goes out.
TEST(OrderOperations, WhileTheLinkIsDownTheTradersOrdersSayItFirstAndSendNothing) {
    // The wording is compared letter by letter, so changing the message in the program means
    // changing it here too.
    const std::wstring down =
        L"The link to the trading server is down: nothing was sent. VEXA is connecting again by "
        L"itself; try again once the light \"W\" is green.";
    struct Case {
        const char* name;
        // Run twice on the same world, first with the link down and then with it up, so each
        // lambda has to build its own controls afresh.
        std::function<int(OrderWorld&)> run;
    };
    const std::vector<Case> cases = {
        {"ticket BUY", [](OrderWorld& w) { return Ticket{}.Place(w); }},
        {"ticket SELL with the advisory box ticked",
         [](OrderWorld& w) {
             Ticket t;
             t.withAdvisory = true;
             t.advisory.checked = true;
             return t.Place(w, 0);
         }},
        {"one-click order (ladder, fast trade)",
         [](OrderWorld& w) {
             int error = -1;
             return w.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"20000", false, L"", L"1",
                                               0, L"NC", true, &error);
         }},
        {"cancel",
         [](OrderWorld& w) { return w.Helper().CancelOrder(WorkingOrder(w).Get(), true); }},
        {"amend",
         [](OrderWorld& w) {
             TestField price(L"20020"), current(L"3"), wanted(L"2");
             return w.Helper().AmendOrder(WorkingOrder(w).Get(), price, nullptr, current, wanted);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderWorld world;
        // The prompt is switched on so that the empty list of confirmations below proves
        // something: with it off, the ticket would not ask in any case.
        world.host.settings.setPromptPlaceOrder(true);
        world.executor.onGatewayState(false, false);
        EXPECT_EQ(c.run(world), kOrderNotSent);
        EXPECT_EQ(world.SentCount(), 0);
        // Exactly one message: the operation stops at the link check and does not go on to report
        // anything else.
        EXPECT_EQ(world.Shown(), std::vector<std::wstring>{down});
        EXPECT_TRUE(world.host.confirmations.empty());
        EXPECT_EQ(world.notices.declarations, 0);

        // The first run's message is dropped, so the last check of the loop sees the second run
        // alone. The sent count needs no reset because it is still 0.
        world.Shown().clear();
        world.executor.onGatewayState(true, false);
        EXPECT_EQ(c.run(world), 0);
        EXPECT_EQ(world.SentCount(), 1);
        EXPECT_TRUE(world.Shown().empty());
    }
    OrderWorld world;
    world.executor.onGatewayState(false, false);
    int error = -1;
    // The same kind of order with the interactive flag off passes the link check. The fake agent
    // accepts it, so the result is 0 and one order is counted, with nothing shown to the trader.
    EXPECT_EQ(world.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"20000", false, L"", L"1", 0,
                                             L"OT", false, &error),
              0);
    EXPECT_EQ(world.SentCount(), 1);
    EXPECT_TRUE(world.Shown().empty());
}

TEST(OrderOperations, TheConfirmationCarriesTheDuplicateIndicationOnlyWhenItIsOn) {
    // Each setting gets its own world, since the memory of the last order would otherwise carry
    // over into the second round.
    for (const bool promptDuplicate : {true, false}) {
        OrderWorld world;
        world.host.settings.setPromptPlaceOrder(true);
        world.host.settings.setPromptDuplicateOrder(promptDuplicate);
        // Contract, side, type and quantity are fixed, so the arguments alone decide whether an
        // order repeats the one before it.
        auto quick = [&](const wchar_t* account, const wchar_t* price) {
            int error = -1;
            return world.Helper().PlaceQuickOrder(L"HSIZ4", account, 2, 1, price, false, L"", L"2",
                                                  0, L"NC", true, &error);
        };
        EXPECT_EQ(quick(L"ACC1", L"20000"), 0);
        EXPECT_EQ(quick(L"ACC1", L"20000"), 0);  // the same again
        EXPECT_EQ(quick(L"ACC1", L"20001"), 0);  // another price
        // A default ticket already matches the quick orders in side, type and quantity. With its
        // price set to 20001 it equals the third one, which shows that both ways of placing share
        // one memory of the last order.
        Ticket ticket;
        ticket.price.value = L"20001";
        EXPECT_EQ(ticket.Place(world), 0);  // the ticket repeats the last one-click order
        // One entry for each confirmation shown, so the length matters too: with the duplicate
        // setting off there are still four confirmations, all without the indication.
        const std::vector<bool> expected = promptDuplicate
                                               ? std::vector<bool>{false, true, false, true}
                                               : std::vector<bool>{false, false, false, false};
        EXPECT_EQ(world.host.confirmations, expected);
    }
}

TEST(OrderOperations, WithoutThePlaceOrderPromptNoConfirmationShows) {
    OrderWorld world;
    // The duplicate setting alone has no effect: the second of the two equal orders is sent
    // without a question, because the indication is just a part of the confirmation.
    world.host.settings.setPromptDuplicateOrder(true);
    EXPECT_EQ(Ticket{}.Place(world), 0);
    EXPECT_EQ(Ticket{}.Place(world), 0);
    EXPECT_TRUE(world.host.confirmations.empty());
    EXPECT_EQ(world.SentCount(), 2);
}

TEST(OrderOperations, AnAmendQueuesTheChangedOrderUnderItsNumber) {
    OrderWorld world;
    auto order = WorkingOrder(world);
    // The price has spaces around it on purpose: the amend must trim the text before reading it
    // and write the trimmed text back into the field, as the last check shows.
    TestField price(L" 20020 "), limit(L"19980"), current(L"3"), wanted(L"3");
    EXPECT_EQ(world.Helper().AmendOrder(order.Get(), price, &limit, current, wanted), 0);
    std::shared_ptr<const AgentExecutor::PendingAmend> queued;
    // Must be an ASSERT: if nothing was queued, the pointer stays null and the lines below would
    // read through it.
    ASSERT_EQ(world.executor.takePendingAmend(L"123", queued), 0);
    EXPECT_EQ(queued->price, 20020.0);
    EXPECT_EQ(queued->limitPrice, 19980.0);
    EXPECT_EQ(queued->quantity, 3);  // equal to the current quantity: allowed
    EXPECT_EQ(price.value, L"20020");
}

TEST(OrderOperations, AnAmendWhoseCancelIsRefusedLeavesNoReinputBehind) {
    OrderWorld world;
    auto order = WorkingOrder(world);
    TestField price(L"20020"), current(L"3"), first(L"2"), second(L"1");
    EXPECT_EQ(world.Helper().AmendOrder(order.Get(), price, nullptr, current, first), 0);
    // The result stays in force for the rest of the test, so both later amends are refused by the
    // agent after the first one went through.
    world.agent->SetResult("placeOrder", kNotReady);
    EXPECT_EQ(world.Helper().AmendOrder(order.Get(), price, nullptr, current, second), kNotReady);
    // The first amend's cancel is on its way: its re-input stays queued, unchanged.
    std::shared_ptr<const AgentExecutor::PendingAmend> queued;
    // Taking the entry also removes it. This empties the queue for the second half of the test,
    // where no earlier amend is under way.
    ASSERT_EQ(world.executor.takePendingAmend(L"123", queued), 0);
    // Quantity 2 is the first amend's; a 1 would mean that the refused second amend had
    // overwritten it.
    EXPECT_EQ(queued->quantity, 2);

    // Now there is no earlier entry to put back, so after the refusal the queue must be empty. An
    // entry left here could later enter a second order while the first is still working.
    EXPECT_EQ(world.Helper().AmendOrder(order.Get(), price, nullptr, current, second), kNotReady);
    EXPECT_FALSE(world.executor.hasPendingAmend(L"123"));
}

TEST(OrderOperations, AShutDownAgentIsReportedAsItsCodeAndFieldErrorOne) {
    OrderWorld world;
    world.agent->SetResult("placeOrder", kNotReady);
    int error = -1;
    // The agent's code comes back unchanged, and the field error names the agent as the cause. As
    // the order is not interactive, no message is shown.
    EXPECT_EQ(world.Helper().PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"20000", false, L"", L"2", 0,
                                             L"NC", false, &error),
              kNotReady);
    EXPECT_EQ(error, kFieldErrorAgent);
    EXPECT_TRUE(world.Shown().empty());
}

TEST(OrderOperations, TheServiceIsTheQuickOrderPlacerOfTheSettingsPages) {
    OrderWorld world;
    // The service keeps what it needs from this host and executor, both owned by the local world,
    // so it must be destroyed before the test ends.
    OrderActionHelper* made = OrderActionHelper::Create(&world.host, &world.executor);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(OrderActionHelper::Instance(), made);
    EXPECT_EQ(OrderActionHelper::Create(&world.host, &world.executor), made);  // never replaced
    // Called through the interface the settings pages know, to prove that the one shared object
    // serves as their placer.
    QuickOrderPlacer* placer = OrderActionHelper::Instance();
    int error = -1;
    EXPECT_EQ(placer->PlaceQuickOrder(L"HSIZ4", L"ACC1", 2, 1, L"20000", false, L"20000", L"1", 512,
                                      L"OT", false, &error),
              0);
    EXPECT_EQ(error, kFieldErrorNone);
    // at() throws when nothing was recorded, so a missing order fails the test instead of reading
    // past the end.
    EXPECT_EQ(world.SentOrders().at(0)->ahft, 512u);
    // Also clears the shared pointer, so later tests do not meet a service tied to a world that no
    // longer exists.
    OrderActionHelper::Destroy();
    EXPECT_EQ(OrderActionHelper::Instance(), nullptr);
}

}  // namespace

namespace vexa_test {
namespace {

// A BUY at 20000 past the deviation question (allowed 100), its confirmation open when the idle
// lock comes: the market moves meanwhile, and the confirmation's OK after the unlock checks the
// price again against the market now before anything is sent.
struct HeldConfirmationCase {
    const char* name;
    bool lockDuringConfirmation;
    // The last price set while the confirmation is open. The ticket's price is 20000, so 19890 is
    // 110 away and asks again, while 20050 is 50 away and within the allowed 100.
    double lastAfter;
    bool yesAgain;  // the answer to a deviation question asked after the OK
    // The full list of questions in order: one entry means that the price was not questioned again
    // after the OK.
    std::vector<std::wstring> questions;
    bool sent;
};

TEST(OrderOperations, AConfirmationHeldByTheLockChecksThePriceAgainstTheMarketNow) {
    // The question gives the distance without a sign: 20130 lies 130 above the price, and 19890
    // below lies 110 under it.
    const std::wstring asked =
        L"Order Price Deviated from Current Market Price for 130.000000 ! Continue ?";
    const std::wstring again =
        L"Order Price Deviated from Current Market Price for 110.000000 ! Continue ?";
    const HeldConfirmationCase cases[] = {
        {"moved further, sent on yes", true, 19890, true, {asked, again}, true},
        {"moved further, kept back on no", true, 19890, false, {asked, again}, false},
        {"moved within the allowance: no question", true, 20050, true, {asked}, true},
        {"no lock: the first answer stands", false, 19890, false, {asked}, true},
    };
    for (const auto& c : cases) {
        OrderWorld w;
        w.host.settings.setPromptPrice(true);
        w.host.settings.setWarningPrice(100);
        w.host.settings.setPromptPlaceOrder(true);
        auto last = MakeApi<FakeApiPrice>();
        last->code = L"HSIZ4";
        // 130 away from the ticket's 20000 and thus above the allowed 100, so every case begins
        // with the first deviation question.
        last->last = 20130;
        w.agent->prices[L"HSIZ4"] = last.Get();
        // Yes to the first question, so that the order gets as far as the confirmation.
        w.presenter.presenter.answer = kIdYes;
        // Runs at the moment the confirmation would be open, which lets the test change the world
        // in the middle of Place. Capturing by reference is fine because Place returns before the
        // locals go.
        w.host.ask = [&](const qmx::ZqSharedPtrT<api::ISingleOrder>&, const auto&) {
            if (c.lockDuringConfirmation) {
                // Stands for the lock and the unlock, in this order, while the confirmation waits.
                // It is what makes the operation check the price again; the case without it keeps
                // the first answer.
                window_kit::HoldBoxesWhileAway();
                window_kit::ReleaseHeldQuestions();
            }
            // The agent hands out this same price object, so changing it here moves the market
            // that the second check sees.
            last->last = c.lastAfter;
            // Changed only now, after the first question was answered. In the case without a lock
            // this is No and the order is still sent, which proves that no second question was
            // asked.
            w.presenter.presenter.answer = c.yesAgain ? kIdYes : kIdNo;
            return true;  // OK
        };
        const int result = Ticket{}.Place(w);
        EXPECT_EQ(w.Shown(), c.questions) << c.name;
        EXPECT_EQ(result != kOrderNotSent, c.sent) << c.name;
        // The second price check does not bring the confirmation back: the trader's OK is asked
        // for once, even when the price is questioned again.
        EXPECT_EQ(w.host.confirmations.size(), 1u) << c.name;
    }
}

}  // namespace
}  // namespace vexa_test
