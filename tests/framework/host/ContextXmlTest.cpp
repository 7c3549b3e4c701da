// The configuration context and XML import.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/IZqString.h"
#include "framework/ZqValueObjects.h"
#include "framework/host/ZqXmlImport.h"
#include "tests/framework/host/HostTestSupport.h"

namespace qmx {
namespace {

using exl::IZqXmlElement;

ZqSharedPtrT<IZqContext> NewContext() {
    ZqSharedPtrT<IZqContext> context;
    EXPECT_EQ(CreateContextObject(&context), 0);
    return context;
}

// The root element itself does not become a node. Its children do, so paths begin below it:
// "/cfg/rule" and not "/root/cfg/rule".
ZqSharedPtrT<IZqContext> Import(const char* xml) {
    ZqSharedPtrT<IZqXmlElement> root;
    EXPECT_EQ(exl::ParseXmlElement(xml, &root), 0);
    auto context = NewContext();
    EXPECT_EQ(ImportXmlElement(context, root), 0);
    return context;
}

// Folds each outcome into text so that one EXPECT_EQ can check it: the attribute's text, the
// return code in angle brackets when the call fails or yields no value, or "<not text>" for a
// value without text. A test that is about the code itself passes rc.
std::string Attribute(IZqContext* context, const char* path, int index, const char* name,
                      int* rc = nullptr) {
    ZqSharedPtrT<IZqVariant> value;
    const int result = context->GetNodeAttribute(path, index, name, &value);
    if (rc != nullptr) *rc = result;
    if (result != 0 || value.IsNull()) return "<" + std::to_string(result) + ">";
    return value->GetText() != nullptr ? value->GetText() : "<not text>";
}

// The element below the root holds cfg with two rule elements (id a, b) and
// one log element (level 3).
constexpr const char* kExample =
    "<root><cfg><rule id=\"a\"/><rule id=\"b\"/><log level=\"3\"/></cfg></root>";

TEST(ZqContextTest, NodePathsReachImportedElements) {
    auto context = Import(kExample);
    // The index counts elements of the same name from 0, so 1 is the second rule.
    EXPECT_EQ(Attribute(context.Get(), "/cfg/rule", 1, "id"), "b");
    EXPECT_EQ(Attribute(context.Get(), "/cfg/rule", 0, "id"), "a");
    EXPECT_EQ(Attribute(context.Get(), "/cfg/log", 7, "level"), "3");  // single node: index ignored
    ZqSharedPtrT<IZqContext> child;
    // rule stands for two elements here, and a path that goes on below it is refused with
    // kZqErrContextKind. The output stays null.
    EXPECT_EQ(context->GetNodeContext("/cfg/rule/x", 0, &child), kZqErrContextKind);
    EXPECT_TRUE(child.IsNull());

    struct Case {
        const char* path;
        int index;
        const char* name;
        int expected;
    };
    // Malformed paths give kZqErrInvalidArg, while well-formed ones that lead nowhere give
    // kZqErrNotFound; the empty path belongs to the second group. The last row is the one that
    // succeeds.
    const Case failures[] = {
        {"cfg/rule", 0, "id", kZqErrInvalidArg},    // no leading '/'
        {"/cfg//rule", 0, "id", kZqErrInvalidArg},  // empty segment
        {"/cfg/", 0, "id", kZqErrInvalidArg},       // ends in '/'
        {"", 0, "id", kZqErrNotFound},              // empty path
        {"/nothing", 0, "id", kZqErrNotFound},
        {"/cfg/rule", 2, "id", kZqErrPastEnd},  // the array's own code
        {"/cfg/rule", 0, "missing", kZqErrNotFound},
        {"/CFG/LOG", 0, "LEVEL", 0},  // keys ignore letter case
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        int rc = -1;
        // Only the code matters here, so the returned text is dropped.
        Attribute(context.Get(), c.path, c.index, c.name, &rc);
        EXPECT_EQ(rc, c.expected);
    }
}

TEST(ZqContextTest, NodesOfOneNameFormAnArrayInTheOrderAdded) {
    auto context = NewContext();
    ZqSharedPtrT<IZqContext> children[3];
    for (auto& child : children) {
        child = NewContext();
        ZqSharedPtrT<IZqDictionary> attributes;
        ASSERT_EQ(CreateDictionaryObject(kZqKindString, &attributes), 0);
        ASSERT_EQ(context->AddNode(ZqMakeString("n", 0).Get(), attributes.Get(), child.Get()), 0);
    }
    for (int i = 0; i < 3; ++i) {
        ZqSharedPtrT<IZqContext> got;
        ASSERT_EQ(context->GetNodeContext("/n", i, &got), 0);
        // The context keeps the very object it was given, not a copy, so the pointers must be
        // equal.
        EXPECT_EQ(got.Get(), children[i].Get());
    }
    ZqSharedPtrT<IZqContext> past;
    // Three nodes have the indexes 0 to 2, which makes 3 the first one past the end.
    EXPECT_EQ(context->GetNodeContext("/n", 3, &past), kZqErrPastEnd);
    ZqSharedPtrT<IZqVariant> entry;
    // The nodes can also be reached as a value: one entry under their name, of array kind.
    ASSERT_EQ(context->GetValue("n", &entry), 0);
    EXPECT_EQ(entry->GetKind(), kZqKindArray);
}

TEST(ZqContextTest, ValuesListsAndContextsLiveApart) {
    auto context = NewContext();
    ZqSharedPtrT<IZqVariant> text;
    ASSERT_EQ(CreateVariantObject(&text), 0);
    text->SetKind(kZqKindString);
    text->SetString(ZqMakeString("hello", 0).Get());
    ZqSharedPtrT<IZqVariant> number;
    ASSERT_EQ(CreateVariantObject(&number), 0);
    number->SetKind(kZqKindInt32);
    number->SetInt32(12);
    ASSERT_EQ(context->SetValue("Text", text.Get()), 0);
    ASSERT_EQ(context->SetValue("number", number.Get()), 0);

    std::int32_t value = 99;
    EXPECT_EQ(context->GetInt("NUMBER", &value), 0);
    EXPECT_EQ(value, 12);
    // Set back to 99 so that an untouched output can be told from a written one. GetInt returns 0
    // for a text value too, so the code alone does not show that a number was read.
    value = 99;
    EXPECT_EQ(context->GetInt("text", &value), 0);  // another kind: untouched
    EXPECT_EQ(value, 99);
    EXPECT_EQ(context->GetInt("absent", &value), kZqErrNotFound);
    ZqSharedPtrT<IZqString> string;
    EXPECT_EQ(context->GetString("text", &string), 0);
    EXPECT_STREQ(string->CStr(), "hello");

    auto child = NewContext();
    ASSERT_EQ(context->SetContext("c", child.Get()), 0);
    ZqSharedPtrT<IZqList> list;
    // The context stored as "c" is not visible as a list: the same name can be used in both
    // without a clash.
    EXPECT_EQ(context->GetList("c", &list), kZqErrNotFound);
    ZqSharedPtrT<IZqContext> gotChild;
    EXPECT_EQ(context->GetContext("c", &gotChild), 0);
    EXPECT_EQ(gotChild.Get(), child.Get());
    // An object of the wrong interface under a list key is refused, not used.
    ASSERT_EQ(context->SetList("c", child.Get()), 0);
    EXPECT_EQ(context->GetList("c", &list), kZqErrContextKind);

    ZqSharedPtrT<IZqList> items;
    ZqSharedPtrT<IZqList> again;
    ASSERT_EQ(context->GetItems(&items), 0);
    ASSERT_EQ(context->GetItems(&again), 0);
    // Both calls return one and the same list, so an item appended through items shows up through
    // again.
    EXPECT_EQ(items.Get(), again.Get());
    items->Append(child.Get());
    EXPECT_EQ(again->GetCount(), 1u);
}

TEST(XmlImportTest, ImportsASmallFileToAnyDepth) {
    // The process id in the name keeps test runs at the same time from writing to one file.
    const auto path =
        std::filesystem::temp_directory_path() / ("vexa-xml-" + std::to_string(getpid()) + ".xml");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadXmlElement opens it.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                           "<!-- application -->\n"
                           "<app>\n"
                           "  <rule id=\"r1\"><param key=\"k\" value=\"v\"><deep/></param></rule>\n"
                           "  <note/>\n"
                           "  <rule id=\"r2\"/>\n"
                           "</app>\n";
    ZqSharedPtrT<IZqXmlElement> root;
    ASSERT_EQ(exl::LoadXmlElement(path.c_str(), &root), 0);
    // Removed right after loading, so no file is left behind if a later ASSERT ends the test. The
    // element tree is used without it.
    std::filesystem::remove(path);
    ZqSharedPtrT<IZqString> name;
    ASSERT_EQ(root->GetName(&name), 0);
    EXPECT_STREQ(name->CStr(), "app");
    // The children are rule, note and rule. The line breaks and indentation between them do not
    // count.
    EXPECT_EQ(root->GetChildCount(), 3u);

    auto context = NewContext();
    ASSERT_EQ(ImportXmlElement(context, root), 0);
    EXPECT_EQ(Attribute(context.Get(), "/rule", 0, "id"), "r1");
    EXPECT_EQ(Attribute(context.Get(), "/rule", 1, "id"), "r2");  // note between: order kept
    ZqSharedPtrT<IZqContext> first;
    // This is the inside of the first rule. Paths given to it start afresh with a slash, relative
    // to that element.
    ASSERT_EQ(context->GetNodeContext("/rule", 0, &first), 0);
    EXPECT_EQ(Attribute(first.Get(), "/param", 0, "value"), "v");
    // A child without attributes is a node with an empty dictionary; the
    // deepest one has an empty context.
    int rc = 0;
    Attribute(first.Get(), "/param/deep", 0, "x", &rc);
    EXPECT_EQ(rc, kZqErrNotFound);
    ZqSharedPtrT<IZqContext> deepContext;
    ZqSharedPtrT<IZqContext> param;
    // Goes down one level at a time, first into param and then into deep, to reach the innermost
    // context itself.
    ASSERT_EQ(first->GetNodeContext("/param", 0, &param), 0);
    ASSERT_EQ(param->GetNodeContext("/deep", 0, &deepContext), 0);
    ZqSharedPtrT<IZqVariant> nothing;
    EXPECT_EQ(deepContext->GetValue("anything", &nothing), kZqErrNotFound);
}

TEST(XmlImportTest, EmptyElementsAndBadInput) {
    auto context = Import("<lonely/>");  // no children: unchanged, 0
    ZqSharedPtrT<IZqVariant> nothing;
    // lonely is the root, and the root's own name is not imported, so the lookup finds nothing.
    EXPECT_EQ(context->GetValue("lonely", &nothing), kZqErrNotFound);

    ZqSharedPtrT<IZqXmlElement> root;
    // Wrongly nested tags and empty text both count as bad input, whereas a file that does not
    // exist is reported as not found.
    EXPECT_EQ(exl::ParseXmlElement("<a><b></a>", &root), kZqErrInvalidArg);
    EXPECT_EQ(exl::ParseXmlElement("", &root), kZqErrInvalidArg);
    EXPECT_EQ(exl::LoadXmlElement("/nonexistent/vexa.xml", &root), kZqErrNotFound);
    // Nesting deeper than the limit is refused before the parser recurses.
    std::string deep;
    // The <= makes kZqXmlMaxDepth + 1 opening tags, one more than the limit. The same number of
    // closing tags keeps the text well formed, so depth is the only reason left to refuse it.
    for (std::uint32_t i = 0; i <= exl::kZqXmlMaxDepth; ++i) deep += "<e>";
    for (std::uint32_t i = 0; i <= exl::kZqXmlMaxDepth; ++i) deep += "</e>";
    EXPECT_EQ(exl::ParseXmlElement(deep.c_str(), &root), kZqErrInvalidArg);
    // Markup-like text inside quoted values does not count as nesting.
    EXPECT_EQ(exl::ParseXmlElement("<a v=\"x/>y\"><b/></a>", &root), 0);
    EXPECT_TRUE(root);
}

}  // namespace
}  // namespace qmx
