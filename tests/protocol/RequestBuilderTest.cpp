/*
 * Calls the request builders with a context that stores messages instead of sending them, and
 * compares head, body and type with what the request should contain. A builder takes the field
 * types and head values from the context, fills a message and passes it to Send.
 * RequestCatalogue.def is included repeatedly under different macros, so the table of builders, a
 * session-like class and a set of export functions come from the same rows. One test walks the
 * whole catalogue; others cover single requests, failures and a round trip through the binary
 * archive.
 */
#include "client/protocol/RequestBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/RequestCatalogue.h"
#include "tests/protocol/ShippedProtocol.h"

namespace ZqL::KVX {
namespace {

// Records what the builders hand over for sending.
class RecordingContext final : public KVXRequestContext {
public:
    // Tests pass Get() of a pointer they still hold, so this second counted pointer has to share
    // the count kept with the object. Null is allowed and stands for a context without a model.
    explicit RecordingContext(KVXFieldTypeManager* model) : manager(model) {}

    ZqSharedPtrT<KVXFieldTypeManager> GetFieldTypeManager() override { return manager; }
    KVXRequestHeadValues GetRequestHeadValues() override { return values; }
    // Moving leaves the vector with the reference the builder gave up, which a later test confirms
    // with a count of 1.
    void Send(ZqSharedPtrT<KVXMessage> message) override { sent.push_back(std::move(message)); }

    ZqSharedPtrT<KVXFieldTypeManager> manager;
    // Link state 1 is the one on which a heartbeat goes out; the others are the account number and
    // the session text for the head.
    KVXRequestHeadValues values{1, "ACC-7", "SID-42"};
    std::vector<ZqSharedPtrT<KVXMessage>> sent;
};

// ---- reading fields back ------------------------------------------------------------------------

int TypeIndexAt(const KVXStructRef& s, std::uint32_t i) {
    return i < s.GetType()->GetFieldCount() ? s.GetType()->GetFieldTypeIndex(i) : -1;
}

// Copies the field only when its type index is the expected one. Otherwise the test records a
// failure and gets zero, since sizeof(T) bytes of a differently typed field would be meaningless.
// Copying with memcpy puts no alignment demand on the field's address.
template <typename T>
T ScalarAt(const KVXStructRef& s, std::uint32_t i, int typeIndex) {
    T value{};
    EXPECT_EQ(TypeIndexAt(s, i), typeIndex) << "field " << i;
    if (TypeIndexAt(s, i) == typeIndex) std::memcpy(&value, s.FieldAddress(i), sizeof(T));
    return value;
}

std::int32_t Int32At(const KVXStructRef& s, std::uint32_t i) {
    return ScalarAt<std::int32_t>(s, i, kKVXInt);
}
std::int64_t Int64At(const KVXStructRef& s, std::uint32_t i) {
    return ScalarAt<std::int64_t>(s, i, kKVXInt64);
}
double DoubleAt(const KVXStructRef& s, std::uint32_t i) {
    return ScalarAt<double>(s, i, kKVXDouble);
}

// The root of a message holds the head in field 0 and the body in field 1.
KVXStructRef BodyOf(const KVXMessage& m) {
    return m.GetRoot().GetStructAt(1);
}

// The members stand in field order from 0 to 6; the numbered ones are named after their position.
struct HeadValues {
    std::int32_t tag;
    std::string f1, acct, f3;
    std::int32_t f4;
    std::string f5, session;
};

// The texts are copied into strings, so the result does not depend on the message staying alive.
HeadValues HeadOf(const KVXMessage& m) {
    const KVXStructRef h = m.GetHead();
    return {Int32At(h, 0), h.GetTextAt(1), h.GetTextAt(2), h.GetTextAt(3),
            Int32At(h, 4), h.GetTextAt(5), h.GetTextAt(6)};
}

// Fields 1, 3 and 4 must be empty or zero in the requests checked here, so only the four that vary
// are parameters.
void ExpectHead(const KVXMessage& m, std::int32_t tag, const std::string& acct,
                const std::string& option, const std::string& session) {
    const HeadValues h = HeadOf(m);
    EXPECT_EQ(h.tag, tag);
    EXPECT_EQ(h.f1, "");
    EXPECT_EQ(h.acct, acct);
    EXPECT_EQ(h.f3, "");
    EXPECT_EQ(h.f4, 0);
    EXPECT_EQ(h.f5, option);
    EXPECT_EQ(h.session, session);
}

// The version is deliberately not part of the comparison.
bool IsType(const KVXMessage& m, std::uint32_t kind, std::uint32_t index) {
    const KVXFieldTypeID& id = m.GetType()->GetTypeID();
    return id.kind == kind && id.index == index;
}

class RequestBuilderTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a model.
    void SetUp() override { ASSERT_NE(model, nullptr); }

    // The one message sent; fails the test when there is not exactly one.
    const KVXMessage& Sent() {
        // EXPECT only records the failure and execution goes on, so the throw is needed to keep
        // front() from being called on an empty vector.
        EXPECT_EQ(context.sent.size(), 1u);
        if (context.sent.size() != 1) throw std::runtime_error("no single message sent");
        return *context.sent.front();
    }

    // Declared before the context, whose initialiser reads it.
    KVXFieldTypeManager* model = testing_support::ShippedProtocol();
    RecordingContext context{model};
};

// ---- every builder, through its typed function ------------------------------------------------

// Argument values by position: distinct, negative integers and doubles with no exact decimal form.
const char* TextArg(int n) {
    // Static, because the builders take const char* and the pointers must stay valid after the
    // call. TextArg(3) is "text-3"; a position above 20 makes at() throw.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int i = 0; i <= 20; ++i) t.push_back("text-" + std::to_string(i));
        return t;
    }();
    return texts.at(static_cast<std::size_t>(n)).c_str();
}
int IntArg(int n) {
    // Each position gives a different value, and even position 20, at -20000060, fits in 32 bits.
    return -1000003 * n;
}
double DoubleArg(int n) {
    return n + 0.1;
}
bool FlagArg(int) {
    // With the flag set, a write that depends on it takes place. ExpectBuiltAsRow counts on this,
    // since it expects a row's fixed texts without looking at a flag.
    return true;
}

// Each argument kind of the catalogue maps to the function that supplies its value, so a new kind
// needs a line here before the table below compiles.
#define TEST_VALUE_Str(field, name) TextArg
#define TEST_VALUE_Pwd(field, name) TextArg
#define TEST_VALUE_HeadStr(field, name) TextArg
#define TEST_VALUE_I32(field, name) IntArg
#define TEST_VALUE_I64(field, name) IntArg
#define TEST_VALUE_Dbl(field, name) DoubleArg
#define TEST_VALUE_Unused(name) IntArg
#define TEST_VALUE_Flag(name) FlagArg
// Builds one call argument from a position and a catalogue entry. Str(0, user) in position 1 first
// becomes TEST_VALUE_Str(0, user)(1) and then TextArg(1), with the comma in front because the
// context comes first.
#define TEST_VALUE_TAIL_(n, arg) , TEST_VALUE_##arg(n)
// The args arrive as one parenthesised list. Placing it after the second macro's name turns it
// into that macro's argument list.
#define TEST_VALUES_TAIL(args) TEST_VALUES_TAIL_I args
#define TEST_VALUES_TAIL_I(...) VEXA_PP_EACH(TEST_VALUE_TAIL_, VEXA_PP_NOTHING, __VA_ARGS__)

struct TypedBuilder {
    KVXRequestId id;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*build)(KVXRequestContext&);
};

const TypedBuilder kTypedBuilders[] = {
#define VEXA_REQUEST(name, kind, index, tag, args, writes, rule) \
    {KVXRequestId::name, [](KVXRequestContext& c) { Requests::name(c TEST_VALUES_TAIL(args)); }},
#include "client/protocol/RequestCatalogue.def"
};

// Checks a message built from the values above against its catalogue row: type, common head,
// the row's writes, every argument in its field, and every other body field as a new message
// holds it.
void ExpectBuiltAsRow(const KVXRequestRow& row, const KVXMessage& m,
                      const KVXRequestHeadValues& values) {
    EXPECT_TRUE(IsType(m, row.kind, row.index));
    // Expected values are layered: the common head first, then the arguments, then the row's
    // writes, each replacing what was there. Writes must come last, as they may put another text
    // into a field already listed. Fields 0 and 4 are ints and are compared separately.
    std::map<std::uint32_t, std::string> headTexts = {
        {1, ""}, {2, values.accountNumber}, {3, ""}, {5, ""}, {6, values.sessionId}};
    std::map<std::uint32_t, std::string> bodyTexts;
    std::map<std::uint32_t, std::int64_t> bodyInts;
    std::map<std::uint32_t, double> bodyDoubles;
    for (std::size_t i = 0; i < row.args.size(); ++i) {
        const KVXRequestArg& arg = row.args[i];
        // Positions count from 1, as in the macros that supplied the values.
        const int n = static_cast<int>(i) + 1;
        if (arg.place == KVXFieldPlace::Head) headTexts[arg.field] = TextArg(n);
        // Head texts are done at this point, and an argument placed in neither head nor body has
        // no field to compare.
        if (arg.place != KVXFieldPlace::Body) continue;
        switch (arg.kind) {
            case KVXArgKind::Int32:
            // Both widths share one map because the typed functions take an int for either.
            case KVXArgKind::Int64:
                bodyInts[arg.field] = IntArg(n);
                break;
            case KVXArgKind::Double:
                bodyDoubles[arg.field] = DoubleArg(n);
                break;
            default:
                bodyTexts[arg.field] = TextArg(n);
                break;
        }
    }
    for (const KVXFieldWrite& write : row.writes) {
        auto& texts = write.place == KVXFieldPlace::Head ? headTexts : bodyTexts;
        // write.arg is already a position counted from 1, so it goes to TextArg without the shift
        // applied to i above.
        texts[write.field] = write.source == KVXWriteSource::Arg ? TextArg(write.arg) : write.text;
    }

    const KVXStructRef head = m.GetHead();
    EXPECT_EQ(Int32At(head, 0), row.tag);
    EXPECT_EQ(Int32At(head, 4), 0);
    for (const auto& [field, text] : headTexts) EXPECT_EQ(head.GetTextAt(field), text) << field;

    const KVXStructRef body = BodyOf(m);
    // Walks the fields of the type rather than those of the row, so a value that landed in the
    // wrong field is noticed: a field without an expected value must be empty or zero.
    for (std::uint32_t f = 0; f < body.GetType()->GetFieldCount(); ++f) {
        switch (TypeIndexAt(body, f)) {
            case kKVXString:
                EXPECT_EQ(body.GetTextAt(f), bodyTexts.count(f) ? bodyTexts[f] : "") << f;
                break;
            case kKVXInt:
                EXPECT_EQ(Int32At(body, f), bodyInts.count(f) ? bodyInts[f] : 0) << f;
                break;
            case kKVXInt64:
                EXPECT_EQ(Int64At(body, f), bodyInts.count(f) ? bodyInts[f] : 0) << f;
                break;
            case kKVXDouble: {
                const double expected = bodyDoubles.count(f) ? bodyDoubles[f] : 0.0;
                const double actual = DoubleAt(body, f);
                // Compares bit patterns, which also tells 0.0 from -0.0.
                EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(double)), 0) << f;
                break;
            }
            default:
                // Without this, a body field of another type would pass unchecked.
                ADD_FAILURE() << "unexpected field type at " << f;
        }
    }
}

TEST_F(RequestBuilderTest, EveryBuilderFillsItsRow) {
    // Both lists are expanded from the same rows; the sizes must agree for the loop to cover the
    // whole catalogue.
    ASSERT_EQ(std::size(kTypedBuilders), KVXRequestCatalogue().size());
    for (const TypedBuilder& builder : kTypedBuilders) {
        const KVXRequestRow& row = KVXGetRequestRow(builder.id);
        SCOPED_TRACE(row.name);
        context.sent.clear();
        // This relies on the default link state 1, without which the heartbeat row would send
        // nothing.
        builder.build(context);
        ASSERT_EQ(context.sent.size(), 1u);
        ExpectBuiltAsRow(row, *context.sent.front(), context.values);
    }
}

// ---- the rules of particular rows --------------------------------------------------------------

TEST_F(RequestBuilderTest, CommonHeadCarriesTheEndpointValues) {
    const KVXRequestHeadValues cases[] = {{1, "ACC-7", "SID-42"}, {0, "", ""}, {1, "", "S"}};
    for (const KVXRequestHeadValues& values : cases) {
        context.values = values;
        context.sent.clear();
        Requests::GetAcct(context, "u1");
        ExpectHead(Sent(), 158, values.accountNumber, "", values.sessionId);
        EXPECT_STREQ(BodyOf(Sent()).GetTextAt(0), "u1");
    }
}

TEST_F(RequestBuilderTest, LoginPutsTheUserInTheHeadAndMarksARelogin) {
    const struct {
        bool relogin;
        const char* option;
    } cases[] = {{false, ""}, {true, "RELOGIN"}};
    for (const auto& c : cases) {
        context.sent.clear();
        Requests::CheckLogin(context, "trader", "secret", "pc-1", c.relogin);
        const KVXMessage& m = Sent();
        EXPECT_TRUE(IsType(m, 17, 1));
        // The head's account field holds the user name here instead of the context's ACC-7, and
        // field 5 is filled only for a relogin.
        ExpectHead(m, 0, "trader", c.option, "SID-42");
        const KVXStructRef body = BodyOf(m);
        EXPECT_STREQ(body.GetTextAt(0), "trader");
        EXPECT_STREQ(body.GetTextAt(1), "secret");
        EXPECT_STREQ(body.GetTextAt(2), "");
        EXPECT_STREQ(body.GetTextAt(3), "");
        EXPECT_STREQ(body.GetTextAt(4), "pc-1");
    }
}

TEST_F(RequestBuilderTest, SessionInitialisationSendsTheProtocolVersion) {
    Requests::InitConnectSession(context);
    // The text travels in head field 5, the one a relogin marks, while body field 0 stays empty.
    ExpectHead(Sent(), 214, "ACC-7", "20130819", "SID-42");
    EXPECT_TRUE(IsType(Sent(), 17, 221));
    EXPECT_STREQ(BodyOf(Sent()).GetTextAt(0), "");
}

TEST_F(RequestBuilderTest, HeartbeatGoesOutOnlyOnAnOpenLink) {
    // State 1 comes last so that a sent message is left for the checks after the loop.
    for (int state : {0, 2, -1, 1}) {
        context.values.linkState = state;
        context.sent.clear();
        Requests::SendHeartbeatMsg(context);
        ASSERT_EQ(context.sent.size(), state == 1 ? 1u : 0u) << state;
    }
    EXPECT_TRUE(IsType(Sent(), 16, 3));
    ExpectHead(Sent(), 100, "ACC-7", "", "SID-42");
}

TEST_F(RequestBuilderTest, OtherRequestsDoNotLookAtTheLinkState) {
    context.values.linkState = 0;
    Requests::GetServerTime(context);
    EXPECT_TRUE(IsType(Sent(), 17, 295));
}

TEST_F(RequestBuilderTest, WideningKeepsTheSignAndDoublesKeepTheirBits) {
    Requests::MonitorStopOrder(context, -1, "A", "C", 0.1, "S", "T", "O", -2.5e-300, 7, 1, "me");
    const KVXStructRef body = BodyOf(Sent());
    // The int -1 is stored in a 64-bit field. Widening it without its sign would give 4294967295.
    EXPECT_EQ(Int64At(body, 0), -1);
    const double price = DoubleAt(body, 3);
    // A detour through float would turn 0.1 into about 0.1000000015 and change the bits.
    const double expected = 0.1;
    EXPECT_EQ(std::memcmp(&price, &expected, sizeof(double)), 0);
    // This value is far below the range of float, so it would become zero if narrowed on the way.
    EXPECT_EQ(DoubleAt(body, 7), -2.5e-300);

    // The smallest int is written as a difference because 2147483648 does not fit in an int
    // literal.
    for (int qty : {-1, 2147483647, -2147483647 - 1}) {
        context.sent.clear();
        Requests::GetMinHisData(context, "a", "b", "c", qty);
        EXPECT_EQ(Int64At(BodyOf(Sent()), 3), qty);
    }
}

TEST_F(RequestBuilderTest, NullTextGoesOutEmpty) {
    Requests::FFGetAcct(context, nullptr, 3);
    EXPECT_STREQ(BodyOf(Sent()).GetTextAt(0), "");
    EXPECT_EQ(Int32At(BodyOf(Sent()), 1), 3);
}

TEST_F(RequestBuilderTest, HistoryLeavesBodyFieldZeroAsANewMessageHoldsIt) {
    // The first argument, 12345, has no place in the body. The texts start at field 1, so "c" is
    // in field 3 and -9 in field 4.
    Requests::GetHisData(context, 12345, "a", "b", "c", -9);
    const KVXStructRef body = BodyOf(Sent());
    EXPECT_STREQ(body.GetTextAt(0), "");
    EXPECT_STREQ(body.GetTextAt(1), "a");
    EXPECT_STREQ(body.GetTextAt(3), "c");
    EXPECT_EQ(Int64At(body, 4), -9);
}

TEST_F(RequestBuilderTest, AccountChecksCarryTheirOwnSessionText) {
    const struct {
        void (*build)(RecordingContext&);
        std::int32_t tag;
        // The text expected in head field 6. The first two builders put their own argument there,
        // even when it is null and goes out empty; FFGetAcct keeps the context's session text.
        const char* head6;
    } cases[] = {
        {[](RecordingContext& c) { Requests::isB2BAcct(c, "acct", "given"); }, 233, "given"},
        {[](RecordingContext& c) { Requests::isFirstLogin(c, "acct", "given"); }, 235, "given"},
        {[](RecordingContext& c) { Requests::isFirstLogin(c, "acct", nullptr); }, 235, ""},
        {[](RecordingContext& c) { Requests::FFGetAcct(c, "acct", 1); }, 216, "SID-42"},
    };
    for (const auto& c : cases) {
        context.sent.clear();
        c.build(context);
        ExpectHead(Sent(), c.tag, "ACC-7", "", c.head6);
        EXPECT_STREQ(BodyOf(Sent()).GetTextAt(0), "acct");
    }
}

// ---- failures ----------------------------------------------------------------------------------

TEST_F(RequestBuilderTest, RequestOfATypeTheModelLacksIsDropped) {
    ZqSharedPtrT<KVXFieldTypeManager> empty(new KVXFieldTypeManager());
    // Protocol 17 exists here but has no types, so the lookup fails one step later than in the
    // first case.
    empty->AddProtocol("Other", 17);
    const struct {
        const char* what;
        KVXFieldTypeManager* model;
    } cases[] = {{"no protocol", new KVXFieldTypeManager()},
                 {"no type", empty.Get()},
                 {"no model", nullptr}};
    for (const auto& c : cases) {
        // In the first case this context is the only holder of the new manager, which is released
        // with it at the end of the pass.
        RecordingContext other(c.model);
        EXPECT_NO_THROW(Requests::GetAcct(other, "u")) << c.what;
        EXPECT_NO_THROW(Requests::SendHeartbeatMsg(other)) << c.what;
        EXPECT_TRUE(other.sent.empty()) << c.what;
    }
}

// A protocol 17 whose message 233 has the common head and the given body fields.
ZqSharedPtrT<KVXFieldTypeManager> ModelWithBody(const std::vector<int>& bodyTypes,
                                                int headFields = 7) {
    ZqSharedPtrT<KVXFieldTypeManager> manager(new KVXFieldTypeManager());
    KVXProtocol* p = manager->AddProtocol("P", 17);
    KVXMapFieldType* head = p->CreateStructType(500, "Head", 0);
    // The layout of the common head: ints in fields 0 and 4, texts in the other five. headFields
    // must not exceed these seven entries.
    const int headTypes[] = {kKVXInt, kKVXString, kKVXString, kKVXString,
                             kKVXInt, kKVXString, kKVXString};
    for (int i = 0; i < headFields; ++i) {
        head->DefineField(manager->GetBuiltinType(headTypes[i]), i, "h" + std::to_string(i));
    }
    KVXMapFieldType* body = p->CreateStructType(501, "Body", 0);
    for (std::size_t i = 0; i < bodyTypes.size(); ++i) {
        body->DefineField(manager->GetBuiltinType(bodyTypes[i]), static_cast<std::uint32_t>(i),
                          "b" + std::to_string(i));
    }
    // 233 is the index of FFGetAcct, the request the tests send through this model.
    p->CreateMessageType(233, "FFGetAcct", 0)->SetHeadBody(head, body);
    return manager;
}

TEST_F(RequestBuilderTest, FieldExceptionsLeaveTheBuilderAndNothingIsSent) {
    // Each model differs from the working one in a single point: body field 1 is a text where an
    // int is written, body field 1 is absent, or head field 6 for the session text is absent. The
    // last model shows that the rest of the setup is sound.
    const auto mismatch = ModelWithBody({kKVXString, kKVXString});
    const auto shortBody = ModelWithBody({kKVXString});
    const auto shortHead = ModelWithBody({kKVXString, kKVXInt}, 6);
    const auto fine = ModelWithBody({kKVXString, kKVXInt});
    RecordingContext a(mismatch.Get()), b(shortBody.Get()), c(shortHead.Get()), d(fine.Get());
    EXPECT_THROW(Requests::FFGetAcct(a, "u", 1), KVXTypeMismatchException);
    EXPECT_THROW(Requests::FFGetAcct(b, "u", 1), KVXOutofRangeException);
    EXPECT_THROW(Requests::FFGetAcct(c, "u", 1), KVXOutofRangeException);
    EXPECT_NO_THROW(Requests::FFGetAcct(d, "u", 1));
    EXPECT_TRUE(a.sent.empty() && b.sent.empty() && c.sent.empty());
    ASSERT_EQ(d.sent.size(), 1u);
    EXPECT_EQ(d.sent.front()->RefCount(), 1);
}

TEST_F(RequestBuilderTest, GenericEntryChecksTheArgumentsAgainstTheRow) {
    const KVXArgValue good[] = {"u", 1};
    const KVXArgValue tooFew[] = {"u"};
    const KVXArgValue swapped[] = {1, "u"};
    // The fourth argument of CheckLogin is a flag. An int 1 must be refused rather than converted
    // to true.
    const KVXArgValue wrongFlag[] = {"u", "p", "c", 1};
    EXPECT_THROW(KVXBuildRequest(context, KVXRequestId::FFGetAcct, tooFew), std::invalid_argument);
    EXPECT_THROW(KVXBuildRequest(context, KVXRequestId::FFGetAcct, swapped), std::invalid_argument);
    EXPECT_THROW(KVXBuildRequest(context, KVXRequestId::CheckLogin, wrongFlag),
                 std::invalid_argument);
    // All three refusals must come before anything reaches Send.
    EXPECT_TRUE(context.sent.empty());
    KVXBuildRequest(context, KVXRequestId::FFGetAcct, good);
    EXPECT_TRUE(IsType(Sent(), 17, 233));
}

// ---- on the wire
// ---------------------------------------------------------------------------------

TEST_F(RequestBuilderTest, BuiltOrderSurvivesTheFrameRoundTrip) {
    Requests::InputOrder(context, "ACC", "HSI", 6, 2025, "HKFE", 1, 21345.75, -5, "ae", 3, "me", -1,
                         "pw", 2, "key", nullptr);
    // Throws when nothing was sent, which ends the test before a missing message is used.
    const ZqSharedPtrT<KVXMessage> built = context.sent.at(0);

    ZqSharedPtrT<KVXBinaryMessageArchive> archive(new KVXBinaryMessageArchive());
    std::vector<char> bytes;
    {
        KVXBufferWriterT<std::vector<char>> writer(&bytes);
        ASSERT_TRUE(archive->WriteMessage(built, &writer));
    }
    ZqSharedPtrT<KVXMessage> decoded;
    // The window refers to the memory of `bytes` and starts with nothing used. Extraction advances
    // the last member, which must end at the full size for one complete frame.
    KVXDataBlock window{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    ASSERT_EQ(archive->ExtractMessage(decoded, model, &window, nullptr), kKVXExtractMessage);
    EXPECT_EQ(window.used, bytes.size());
    ASSERT_TRUE(decoded);

    EXPECT_TRUE(IsType(*decoded, 17, 91));
    ExpectHead(*decoded, 150, "ACC-7", "", "SID-42");
    const KVXStructRef body = BodyOf(*decoded);
    EXPECT_STREQ(body.GetTextAt(0), "ACC");
    EXPECT_EQ(Int32At(body, 3), 2025);
    EXPECT_EQ(DoubleAt(body, 6), 21345.75);
    EXPECT_EQ(Int64At(body, 7), -5);
    EXPECT_EQ(Int32At(body, 11), -1);
    EXPECT_STREQ(body.GetTextAt(12), "pw");
    // The null passed as the last text comes back as an empty one.
    EXPECT_STREQ(body.GetTextAt(15), "");

    std::vector<char> again;
    KVXBufferWriterT<std::vector<char>> writer(&again);
    ASSERT_TRUE(archive->WriteMessage(decoded, &writer));
    // Writing the decoded message again must give identical bytes, which also covers the fields
    // not read above.
    EXPECT_EQ(again, bytes);
}

// ---- how the session and the exports expand the catalogue
// -----------------------------------------

class WorkThread final : public KVXRequestContext {
public:
// Each row becomes a member function of the builder's name that passes this object as the context.
// The macro is defined again with another body without an #undef here, so the .def file has to
// clear it after use.
#define VEXA_REQUEST(name, kind, index, tag, args, writes, rule) \
    void name(VEXA_BUILDER_PARAMS(args)) {                       \
        Requests::name(*this VEXA_CALL_ARGS_TAIL(args));         \
    }
#include "client/protocol/RequestCatalogue.def"

    ZqSharedPtrT<KVXFieldTypeManager> GetFieldTypeManager() override {
        return manager;
    }
    // The link state is fixed at 1, so a heartbeat would go out from here.
    KVXRequestHeadValues GetRequestHeadValues() override {
        return {1, "ACC-7", "SID-42"};
    }
    void Send(ZqSharedPtrT<KVXMessage> message) override {
        sent.push_back(std::move(message));
    }

    ZqSharedPtrT<KVXFieldTypeManager> manager;
    std::vector<ZqSharedPtrT<KVXMessage>> sent;
};

// The exports are static functions without a context parameter, so they reach the session through
// this pointer. It must be set before the first call.
WorkThread* g_workThread = nullptr;

struct Exports {
// An export may have another name than its builder: CInitConnectSession2 ends up in the session
// initialisation request. The answer, result, link and bound columns are not used in this
// expansion.
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    static void name(VEXA_EXPORT_PARAMS(args)) {                      \
        g_workThread->builder(VEXA_EXPORT_CALL_ARGS(args));           \
    }
#include "client/protocol/RequestCatalogue.def"
};

TEST_F(RequestBuilderTest, SessionAndExportsExpandTheCatalogue) {
    WorkThread thread;
    // The builders read the manager from the context, so it has to be in place before the first
    // request.
    thread.manager = model;
    g_workThread = &thread;

    thread.FFGetAcct("user", 2);
    Exports::CheckLogin("user", "pw", "pc", 1);
    // The two logins differ only in the last argument: 1 marks a relogin and 2 does not, as the
    // heads below show.
    Exports::CheckLogin("user", "pw", "pc", 2);
    Exports::CInitConnectSession2();
    Exports::GetSpan_LongOptionsPositions("a", "b", 1.5, 3, 4);
    // The session is a local object, so the pointer is cleared before it goes away.
    g_workThread = nullptr;

    ASSERT_EQ(thread.sent.size(), 5u);
    EXPECT_TRUE(IsType(*thread.sent[0], 17, 233));
    EXPECT_EQ(Int32At(BodyOf(*thread.sent[0]), 1), 2);
    ExpectHead(*thread.sent[1], 0, "user", "RELOGIN", "SID-42");
    ExpectHead(*thread.sent[2], 0, "user", "", "SID-42");
    ExpectHead(*thread.sent[3], 214, "ACC-7", "20130819", "SID-42");
    EXPECT_EQ(DoubleAt(BodyOf(*thread.sent[4]), 2), 1.5);
}

}  // namespace
}  // namespace ZqL::KVX
