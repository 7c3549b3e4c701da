// User type, locations, messages, permissions, accounts and the login answers.
#include <gtest/gtest.h>

#include "tests/api/trading/decoder/DecoderTestSupport.h"

namespace vexa_test {
namespace {

// Feeds hand-built reply texts for user, location, message, permission, account and login layouts
// to a decoder hub and compares the records that come out. Reply joins the fields, Decode collects
// the records through the delivery form of the record type, and ExpectRecords compares them in
// order. The first test walks through the layouts with ordinary input; the later ones take a
// single field rule and run it over a table of texts, tracing the text so that a failure names its
// case.
TEST(AccountRecords, EveryLayoutOfTheFamily) {
    ExpectRecords<entity::UserTypeResponse>(203, L"2,T", {{2, true}});

    // Seven fields make one location. The two Chinese names do not come from the text but from the
    // code, matched with its case: HK gives 香港, hk falls through to 其它. The English name loses
    // trailing blanks and tabs but keeps leading ones, so " Shanghai\t" becomes " Shanghai". The
    // x2 and x3 fields do not reach the record.
    ExpectRecords<entity::VEXALocationResponse>(
        14, Reply({L"1", L"HK", L"x2", L"x3", L"Hong Kong  ", L"t5", L"t6",
                   L"2", L"GZ", L"",   L"",   L"Guangzhou",   L"",   L"",
                   L"3", L"SH", L"",   L"",   L" Shanghai\t", L"",   L"",
                   L"4", L"hk", L"",   L"",   L"HK lower",    L"",   L""}),
        {{1, L"HK", L"Hong Kong", L"香港", L"香港", L"t5", L"t6"},
         {2, L"GZ", L"Guangzhou", L"广州", L"廣州", L"", L""},
         {3, L"SH", L" Shanghai", L"上海", L"上海", L"", L""},
         {4, L"hk", L"HK lower", L"其它", L"其它", L"", L""}});

    // A message with an empty text is dropped; the ones after it still arrive.
    ExpectRecords<entity::GetMessageResponse>(
        174, Reply({L"", L"M0", L"系統將於今晚維護", L"M1", L"Hello", L"M2"}),
        {{L"系統將於今晚維護", L"M1"}, {L"Hello", L"M2"}});

    // The flags mix the accepted spellings on purpose: T, true and 1 read as true, 0 and F as
    // false. The sixth field is a number, not a flag.
    ExpectRecords<entity::PermissionResponse>(185, Reply({L"T", L"0", L"true", L"F", L"1", L"3"}),
                                              {{true, false, true, false, true, 3}});

    ExpectRecords<entity::GetAcctResponse>(
        158, Reply({L"ABC123RT", L"陳大文", L"AE1", L"XYZ9AN", L"Chan Tai Man", L"AE2"}),
        {{L"ABC123", L"陳大文", L"AE1", L"R", true},
         {L"XYZ9", L"Chan Tai Man", L"AE2", L"A", false}});

    // Here the mark sits at the end of the fourth field, not on the account code, so F100 comes
    // through whole.
    ExpectRecords<entity::FFGetAcctResponse>(216, Reply({L"F100", L"陳大文", L"AE1", L"CLIENTT"}),
                                             {{L"F100", L"陳大文", L"AE1", L"CLIENT", true}});

    ExpectRecords<entity::CMESubscriptionResponse>(
        15, Reply({L"header", L"CME", L"1", L"CBOT", L"0"}), {{L"CME", 1}, {L"CBOT", 0}});

    // The leading 0 does not appear in the record; its two texts start at the second field.
    ExpectRecords<entity::TwoFA_CheckUserExistResponse>(
        281, Reply({L"0", L"Y", L"otpauth://totp/VEXA"}), {{L"Y", L"otpauth://totp/VEXA"}});

    // These layouts deliver one plain text per field. An empty field is still a record, so three
    // fields give three texts.
    for (std::int32_t layout : {224, 254, 143}) {
        ExpectRecords<std::wstring>(layout, Reply({L"ESZ26", L"", L"客戶一"}),
                                    {L"ESZ26", L"", L"客戶一"});
    }

    ExpectRecords<entity::GetDoneOrderInfoResponse>(
        207, Reply({L"ACC01", L"notify@example.com", L"91234567"}),
        {{L"ACC01", L"notify@example.com", L"91234567"}});
}

// The accepted texts are exactly three characters long: a digit from 0 to 2, a character that is
// not checked (2xT passes), and the flag. Only a capital T sets the flag, so 2,t is accepted with
// false. That is stricter than the general flag reader, which also takes t, 1 and true.
TEST(AccountRecords, UserTypeRule) {
    struct Case {
        std::wstring_view text;
        bool accepted;
        std::int32_t userType;
        bool flag;
    };
    const Case cases[] = {
        {L"2,T", true, 2, true},    {L"1,F", true, 1, false}, {L"0,T", true, 0, true},
        {L"2xT", true, 2, true},    {L"2,t", true, 2, false}, {L"3,T", false, 0, false},
        {L"a,T", false, 0, false},  {L"2,", false, 0, false}, {L"2,T,x", false, 0, false},
        {L"2,T ", false, 0, false}, {L"", false, 0, false},   {L"2", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const auto records = Decode<entity::UserTypeResponse>(203, c.text);
        // The assertion leaves the test on a wrong count, so records[0] below is not read from an
        // empty vector.
        ASSERT_EQ(records.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(records[0].userType, c.userType);
            EXPECT_EQ(records[0].userTypeFlag, c.flag);
        }
    }
}

// The last two characters of the field are the state letter and the flag; what precedes them is
// the code. ABC123RN splits into ABC123, R and false, and RT leaves an empty code.
TEST(AccountRecords, LocalAccountMarks) {
    struct Case {
        std::wstring_view field;
        std::wstring_view code, state;
        bool flag;
    };
    const Case cases[] = {
        {L"ABC123RT", L"ABC123", L"R", true},
        {L"ABC123RN", L"ABC123", L"R", false},
        {L"ABC123R1", L"ABC123", L"R", true},
        {L"ABC123Rt", L"ABC123", L"R", true},
        {L"ABC123R0", L"ABC123", L"R", false},
        {L"RT", L"", L"R", true},
        // Too short for the two marks: code, state and flag keep their defaults.
        {L"T", L"", L"", false},
        {L"", L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field.begin(), c.field.end()));
        const auto records = Decode<entity::GetAcctResponse>(158, Reply({c.field, L"name", L"AE"}));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].localCode, c.code);
        EXPECT_EQ(records[0].statusLetter, c.state);
        EXPECT_EQ(records[0].answerFlag, c.flag);
        // The name is checked in the short cases too: a field without its marks does not cost the
        // record its other fields.
        EXPECT_EQ(records[0].accountName, L"name");
    }
}

// Only one character is split off here. HOUSE1 gives HOUSE and true, T alone gives an empty type
// and true, and an empty field leaves both at their defaults.
TEST(AccountRecords, ForeignAccountMark) {
    struct Case {
        std::wstring_view field;
        std::wstring_view type;
        bool flag;
    };
    const Case cases[] = {
        {L"CLIENTT", L"CLIENT", true},
        {L"CLIENTF", L"CLIENT", false},
        {L"HOUSE1", L"HOUSE", true},
        {L"T", L"", true},
        {L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field.begin(), c.field.end()));
        const auto records =
            Decode<entity::FFGetAcctResponse>(216, Reply({L"F100", L"name", L"AE", c.field}));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].foreignType, c.type);
        EXPECT_EQ(records[0].answerFlag, c.flag);
    }
}

}  // namespace
}  // namespace vexa_test
