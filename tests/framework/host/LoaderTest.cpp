// The loader, the rule manager and the application template, run from a
// configuration that loads rule libraries built beside this test.
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/IZqList.h"
#include "framework/IZqString.h"
#include "framework/ZqValueObjects.h"
#include "framework/host/AppTemplate.h"
#include "framework/host/ILoader.h"
#include "framework/host/IZqContext.h"
#include "tests/framework/host/HostTestSupport.h"
#include "tests/framework/host/TestRule.h"

namespace {
// Where the exported note function below writes. It is a global because a rule library calls back
// through a plain C function that carries no pointer to the running test. Whoever sets it must
// reset it before that journal is destroyed; while it is null, notes are dropped.
qmx::test::Journal* g_journal = nullptr;
}

// C linkage and default visibility let a library loaded at run time find this function by its
// unmangled name. The "rule:" prefix separates these notes from the logger's lines in the same
// journal, and one test filters on it.
extern "C" __attribute__((visibility("default"))) void ZqTestRuleNote(const char* event) {
    if (g_journal != nullptr) g_journal->Add(std::string("rule:") + event);
}

namespace qmx::tbx {
namespace {

using test::Journal;
using test::JournalLoggerSource;

// Builds configurations: values, dependences and rules.
class Config {
public:
    // Both lists go into the root while they are still empty, and AddRule and AddDependence append
    // to them afterwards. That works because the root refers to the same list objects, so a later
    // append is visible to a loader that is given the root.
    Config() {
        CreateContextObject(&root);
        CreateListObject(&dependences);
        CreateListObject(&rules);
        root->SetList("dependences", dependences.Get());
        root->SetList("rules", rules.Get());
    }
    static ZqSharedPtrT<IZqVariant> Text(const char* text) {
        ZqSharedPtrT<IZqVariant> v;
        CreateVariantObject(&v);
        v->SetKind(kZqKindString);
        v->SetString(ZqMakeString(text, 0).Get());
        return v;
    }
    static ZqSharedPtrT<IZqVariant> Int(int value) {
        ZqSharedPtrT<IZqVariant> v;
        CreateVariantObject(&v);
        v->SetKind(kZqKindInt32);
        v->SetInt32(value);
        return v;
    }
    // keys and values alternate; a null value leaves the key out.
    static ZqSharedPtrT<IZqContext> Item(std::vector<std::pair<const char*, const char*>> texts) {
        ZqSharedPtrT<IZqContext> item;
        CreateContextObject(&item);
        for (const auto& [key, value] : texts) {
            // Skipping null lets a table row write {"ver", nullptr} for a key that is absent,
            // which is a different input from an empty text.
            if (value != nullptr) item->SetValue(key, Text(value).Get());
        }
        return item;
    }
    // The texts become the keys of the rule item itself, while tag, init and run go into a nested
    // "setting" context. The tag turns up in the rule's notes, as in "rule:one.OnRunning", and a
    // non-zero init makes the rule's start fail. With withSetting false the whole nested context
    // is left out, whatever the tag says.
    void AddRule(std::vector<std::pair<const char*, const char*>> texts, const char* tag,
                 int init = 0, int run = 0, bool withSetting = true) {
        auto item = Item(std::move(texts));
        if (withSetting) {
            ZqSharedPtrT<IZqContext> setting;
            CreateContextObject(&setting);
            setting->SetValue("tag", Text(tag).Get());
            setting->SetValue("init", Int(init).Get());
            setting->SetValue("run", Int(run).Get());
            item->SetContext("setting", setting.Get());
        }
        rules->Append(item.Get());
    }
    void AddDependence(std::vector<std::pair<const char*, const char*>> texts) {
        dependences->Append(Item(std::move(texts)).Get());
    }
    ZqSharedPtrT<IZqContext> root;
    ZqSharedPtrT<IZqList> dependences;
    ZqSharedPtrT<IZqList> rules;
};

constexpr const char* kRuleLib = "ZqTestRule.dll";  // libZqTestRule.so beside the test

// Gives each test one journal that receives both the logger's lines and the notes of the rule
// libraries. Because both go to the same place, a test can check the order of log lines relative
// to rule events.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_journal = &journal;
        foundation = test::MakeFoundation(source.Get());
    }
    // The journal is a member and dies with the fixture, so the global must not keep pointing at
    // it.
    void TearDown() override { g_journal = nullptr; }

    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one. After a failure the caller gets whatever pointer the foundation
    // left.
    ZqSharedPtrT<ILoader> NewLoader() {
        ZqSharedPtrT<ILoader> loader;
        EXPECT_EQ(foundation->CreateLoader(&loader), 0);
        return loader;
    }

    // Tells whether a library beside the test is in the process at this moment, without changing
    // that. RTLD_NOLOAD yields a handle only for a library that is already loaded, but that handle
    // counts as one more reference. The dlclose gives it back; without it the library would stay
    // loaded and later checks for its unloading would fail.
    static bool Loaded(const char* file) {
        char folder[kZqMaxPath];
        zq_get_module_folder(folder, sizeof folder);
        void* handle = dlopen((std::string(folder) + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) dlclose(handle);
        return handle != nullptr;
    }

    // The lines of the journal after `first` (inclusive) without the log level.
    Journal journal;
    // Takes the address of the journal, so the journal has to be declared before it. Members are
    // destroyed in reverse order, which drops the fixture's references to the foundation and the
    // source while the journal still exists.
    ZqSharedPtrT<JournalLoggerSource> source{new JournalLoggerSource(&journal)};
    ZqSharedPtrT<IFoundation> foundation;
};

// Builds a template line as it appears in the journal when it went through the loader. Line(7,
// kClose, "end") gives "log7:module: [svc] proc:[qmx::tbx::SvrTemplate::Close] detail:end". The
// module is fixed to "svc", so it matches only loaders initialised with that name.
std::string Line(int level, const char* proc, const char* detail) {
    return "log" + std::to_string(level) + ":module: [svc] proc:[" + proc + "] detail:" + detail;
}

// Names the template puts in its log lines, compared letter by letter. In service mode some lines
// carry the shorter form "SvrTemplate::" instead, and those tests spell it out.
constexpr const char* kSvrStart = "qmx::tbx::SvrTemplate::Start";
constexpr const char* kClose = "qmx::tbx::SvrTemplate::Close";
constexpr const char* kThread = "qmx::tbx::SvrTemplate::SvrThreadProc";

// Follows a complete run in process mode, from the configuration to the release of the loader, and
// compares every line. The two rules come from the same library, one through "dll_name" and the
// other through "so_name", so both ways of naming it are covered.
TEST_F(LoaderTest, ProcessModeRunsTheRulesThroughTheirEventsInOrder) {
    Config config;
    config.root->SetValue("version", Config::Int(3).Get());
    config.AddDependence({{"id", "comp"}, {"ver", "12"}, {"so_name", "libZqTestGood.so"}});
    config.AddRule({{"id", "r1"}, {"name", "First"}, {"dll_name", kRuleLib}}, "one");
    config.AddRule({{"id", "r2"}, {"name", "Second"}, {"so_name", "libZqTestRule.so"}}, "two");
    {
        // The inner scope ends the loader's life before the journal is read. That is what puts
        // "loader release" among the lines and lets the library check after the scope see the
        // final state.
        auto loader = NewLoader();
        // The leading true selects process mode, which the line "work mode is process" confirms,
        // and the number after it is the delay before the first event.
        ASSERT_EQ(loader->Initialize(true, 0, false, 0, "svc", config.root.Get()), 0);
        EXPECT_TRUE(Loaded("libZqTestRule.so"));
        ASSERT_EQ(loader->Execute(), 0);
        // The rules run on a worker thread, and Execute returns without waiting for them. Closing
        // before this line appears could cut the start short, and the fixed list of lines below
        // would not hold.
        ASSERT_TRUE(journal.WaitFor(Line(6, kThread, "service is working now")));
        ASSERT_EQ(loader->Close(), 0);
    }
    EXPECT_FALSE(Loaded("libZqTestRule.so"));  // freed when the rules closed

    std::vector<std::string> lines = journal.Lines();
    // The caller's "execute" line races the worker's first events; it comes
    // after the template started.
    const auto execute = std::find(lines.begin(), lines.end(), "log6:loader execute. ret:0");
    // Has to be an ASSERT: the iterator is erased further down, and erasing the end iterator is
    // undefined behaviour.
    ASSERT_NE(execute, lines.end());
    const auto started =
        std::find(lines.begin(), lines.end(), Line(7, kSvrStart, "work mode is process"));
    // Compares positions in the vector. If the start line were missing, started would be the end
    // iterator and this check would fail as well.
    EXPECT_LT(started, execute);
    // This line has no fixed place, so it is removed before the exact comparison. The erase
    // invalidates both iterators, so it must follow the check of their order.
    lines.erase(execute);
    // OnInitialized, OnRunning and OnClosing go through the rules in configured order, while
    // OnClosed goes through them in reverse. The worker's "close retcode 0" stands before the
    // "end" of Close, which shows that Close waits for the worker to finish.
    const std::vector<std::string> expected = {
        "log6:configure version: 3",
        "log6:Load Dependence",
        "log8:Dependence try to get [0] ",
        "log7:backend service is not implemented",
        "log6:Load rule",
        "log8:loader rule try to get [0] ",
        "log8:loader rule try to get [1] ",
        "log6:init backend",
        Line(7, kSvrStart, "work mode is process"),
        "rule:one.OnInitialized name=First process",
        "rule:two.OnInitialized name=Second process",
        "rule:one.OnRunning",
        "rule:two.OnRunning",
        Line(6, kThread, "service is working now"),
        Line(7, kClose, "begin"),
        "rule:one.OnClosing",
        "rule:two.OnClosing",
        "rule:two.OnClosed",
        "rule:one.OnClosed",
        Line(7, kThread, "close retcode 0"),
        Line(7, kClose, "end"),
        "log6:loader close. ret:0",
        "log7:loader release",
    };
    EXPECT_EQ(lines, expected);

    // The dependence was registered with its "ver" as component id.
    ZqSharedPtrT<IObjectFactory> factory;
    EXPECT_EQ(foundation->LoadFactory("comp", 12, &factory), 0);
    // Id 1 was not registered, so the lookup goes by the exact id and does not fall back to
    // another one of the same name.
    EXPECT_EQ(foundation->LoadFactory("comp", 1, &factory), kZqErrComponentIdNotRegistered);
}

// A rule that fails its start: the later rules are not initialised, nothing
// runs, and every rule still closes, in reverse order.
TEST_F(LoaderTest, ARuleThatFailsItsStartStillClosesEveryRule) {
    Config config;
    config.AddRule({{"id", "r1"}, {"dll_name", kRuleLib}}, "one");
    // The 5 is the result of this rule's OnInitialized, and any handling of the third rule
    // afterwards belongs to closing.
    config.AddRule({{"id", "r2"}, {"dll_name", kRuleLib}}, "two", 5);
    config.AddRule({{"id", "r3"}, {"dll_name", kRuleLib}}, "three");
    auto loader = NewLoader();
    ASSERT_EQ(loader->Initialize(true, 0, false, 0, "svc", config.root.Get()), 0);
    // Execute still returns 0, because the failing OnInitialized happens on the worker and not in
    // this call.
    ASSERT_EQ(loader->Execute(), 0);
    // The "service is working now" line is never written on this path, so the test waits for the
    // worker's last line instead.
    ASSERT_TRUE(journal.WaitFor(Line(7, kThread, "close retcode 0")));
    EXPECT_EQ(loader->Close(), 0);
    std::vector<std::string> rules;
    for (const auto& line : journal.Lines()) {
        // rfind with position 0 can match only at the very start, so this keeps the lines that
        // begin with "rule:" and skips a log line that merely contains it.
        if (line.rfind("rule:", 0) == 0) rules.push_back(line);
    }
    // The third rule was never initialised, so its notes show "?" where the tag would be, yet it
    // gets both closing events. The items have no "name" key, hence the empty text after "name=".
    EXPECT_EQ(rules, std::vector<std::string>({
                         "rule:one.OnInitialized name= process",
                         "rule:two.OnInitialized name= process",
                         "rule:one.OnClosing",
                         "rule:two.OnClosing",
                         "rule:?.OnClosing",
                         "rule:?.OnClosed",
                         "rule:two.OnClosed",
                         "rule:one.OnClosed",
                     }));
    EXPECT_EQ(journal.Count(Line(6, kThread, "service is working now")), 0u);
}

// Each row builds a configuration that Initialize must refuse, then checks the error code and the
// exact log line. The index in a line counts from zero, "ret" is the code in hexadecimal, and the
// library names are printed as they were configured. A null line means that only the code is
// checked.
TEST_F(LoaderTest, ConfigurationFailuresAndTheirLines) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // receive the configuration to fill.
        void (*build)(Config&);
        int expected;
        const char* line;
    };
    const Case cases[] = {
        {"missing library",
         [](Config& c) {
             c.AddRule({{"id", "x"}, {"dll_name", "ZqNoSuchRule.dll"}}, "x");
         },
         kZqErrLoadLibrary,
         "log4:rule [0] item can not append. id:[x],dll_name:[ZqNoSuchRule.dll],so_name:[] "
         "ret:89000008"},
        {"library without entry",
         [](Config& c) {
             c.AddRule({{"id", "x"}, {"dll_name", "ZqTestNoEntry.dll"}}, "x");
         },
         kZqErrNoQueryEntry,
         "log4:rule [0] item can not append. id:[x],dll_name:[ZqTestNoEntry.dll],so_name:[] "
         "ret:89000009"},
        {"factory that makes no object",
         [](Config& c) {
             c.AddRule({{"id", "x"}, {"so_name", "libZqTestRuleNoObject.so"}}, "x");
         },
         kZqErrNotImplemented,
         "log4:rule [0] item can not append. id:[x],dll_name:[],so_name:[libZqTestRuleNoObject.so] "
         "ret:89000004"},
        {"library name with a separator",
         [](Config& c) {
             c.AddRule({{"id", "x"}, {"so_name", "../libZqTestRule.so"}}, "x");
         },
         kZqErrLoadLibrary,
         "log4:rule [0] item can not append. id:[x],dll_name:[],so_name:[../libZqTestRule.so] "
         "ret:89000008"},
        {"library name with a control character",
         [](Config& c) {
             // The name holds a tab in its middle. The code is the same as for a missing library.
             c.AddRule({{"id", "x"}, {"so_name", "libZq\tRule.so"}}, "x");
         },
         kZqErrLoadLibrary, nullptr},
        {"rule without id",
         [](Config& c) {
             // A key that is absent is printed as empty brackets, here "id:[]".
             c.AddRule({{"dll_name", kRuleLib}}, "x");
         },
         kZqErrLoaderParameter,
         "log4:rule [0] param missing. id:[],dll_name:[ZqTestRule.dll],so_name:[] "},
        {"second rule without setting",
         [](Config& c) {
             c.AddRule({{"id", "a"}, {"dll_name", kRuleLib}}, "a");
             // Index 1 fails after index 0 was accepted, so the first rule's library may already
             // be loaded. The check at the end of the loop then proves that the failure also lets
             // go of it.
             c.AddRule({{"id", "b"}, {"dll_name", kRuleLib}}, "b", 0, 0, false);
             c.AddRule({{"id", "c"}, {"dll_name", kRuleLib}}, "c");
         },
         kZqErrLoaderParameter, "log4:rule [1] setting missing. id:[b]"},
        {"dependence without library",
         [](Config& c) {
             c.AddDependence({{"id", "d"}, {"ver", "1"}});
         },
         kZqErrLoaderParameter,
         "log4:Dependence [0] param missing. id:[d],dll_name:[],so_name:[] "},
        {"dependence outside the program's folder",
         [](Config& c) {
             c.AddDependence({{"id", "d"}, {"dll_name", "..\\evil.dll"}});
         },
         kZqErrLoadLibrary,
         "log4:Dependence [0] item can not register. id:[d],dll_name:[..\\evil.dll],so_name:[] "
         "ret:89000008"},
        {"dependence bound to another file",
         [](Config& c) {
             // Neither item has a "ver", so both ask for component "d" with id 0. The first is
             // accepted, and the second names another file for the same pair, which is why the
             // line reports index 1.
             c.AddDependence({{"id", "d"}, {"so_name", "liba.so"}});
             c.AddDependence({{"id", "d"}, {"so_name", "libb.so"}});
         },
         kZqErrComponentConflict,
         "log4:Dependence [1] item can not register. id:[d],dll_name:[],so_name:[libb.so] "
         "ret:8900000a"},
        {"no rules list",
         [](Config& c) {
             c.AddDependence({{"id", "d"}, {"so_name", "liba.so"}});
             // The constructor of Config puts a "rules" list into every root, so leaving the key
             // out takes a new context. Replacing c.root is enough, because the loop passes that
             // member to Initialize. The dependences are carried over so that the run gets as far
             // as the query for the rules.
             ZqSharedPtrT<IZqContext> fresh;
             CreateContextObject(&fresh);
             fresh->SetList("dependences", c.dependences.Get());
             c.root = fresh;
         },
         kZqErrNotFound, "log4:loader rule query failed. ret:89000010"},
        {"rules stored as a plain value",
         [](Config& c) {
             ZqSharedPtrT<IZqContext> fresh;
             CreateContextObject(&fresh);
             fresh->SetList("dependences", c.dependences.Get());
             // Here the key is set, but with a null list. The loader answers with the same code
             // and line as for a key that is absent.
             fresh->SetList("rules", nullptr);
             c.root = fresh;
         },
         kZqErrNotFound, "log4:loader rule query failed. ret:89000010"},
    };
    // Every row gets its own journal, foundation and configuration. The counts of lines then
    // belong to one row, and component "d", which several rows use, cannot conflict with the
    // registration of an earlier row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal local;
        // Rule notes must follow the log lines into the row's own journal. The end of the loop
        // body points the global back at the fixture's journal before the local one is destroyed.
        g_journal = &local;
        ZqSharedPtrT<JournalLoggerSource> localSource(new JournalLoggerSource(&local));
        auto host = test::MakeFoundation(localSource.Get());
        Config config;
        c.build(config);
        ZqSharedPtrT<ILoader> loader;
        ASSERT_EQ(host->CreateLoader(&loader), 0);
        EXPECT_EQ(loader->Initialize(true, 0, false, 0, "svc", config.root.Get()), c.expected);
        if (c.line != nullptr) {
            EXPECT_EQ(local.Count(c.line), 1u);
        }
        // No row sets "version", so each run logs this once, even when it fails later on. The code
        // is the one the "rules" rows get for a key that was not found.
        EXPECT_EQ(local.Count("log4:unknown version. ret: 89000010"), 1u);
        // Nothing was made to run.
        EXPECT_EQ(loader->Execute(), kZqErrInvalidArg);
        EXPECT_EQ(loader->Close(), kZqErrInvalidArg);
        // Drops the only reference held here, so that the loader's own hold on libraries is gone
        // before they are looked for.
        loader = ZqSharedPtrT<ILoader>();
        // No rule library stays loaded, also those loaded before the failure.
        for (const char* file :
             {"libZqTestRule.so", "libZqTestNoEntry.so", "libZqTestRuleNoObject.so"}) {
            EXPECT_FALSE(Loaded(file)) << file;
        }
        g_journal = &journal;
    }
}

TEST_F(LoaderTest, DependenceVersionsAndRefusedDelays) {
    struct Case {
        const char* ver;
        int id;
    };
    // The text is read as a leading integer: "12a" gives 12 because reading stops at the letter,
    // and " -3" gives -3 with the blank skipped. An absent key gives 0.
    const Case cases[] = {{"12", 12}, {"12a", 12}, {nullptr, 0}, {" -3", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ver != nullptr ? c.ver : "absent");
        // All rows use the component name "comp". With a foundation of its own, a row cannot find
        // the registration of an earlier row and pass by accident.
        auto host = test::MakeFoundation(source.Get());
        Config config;
        config.AddDependence({{"id", "comp"}, {"ver", c.ver}, {"so_name", "libZqTestGood.so"}});
        ZqSharedPtrT<ILoader> loader;
        ASSERT_EQ(host->CreateLoader(&loader), 0);
        ASSERT_EQ(loader->Initialize(true, 0, false, 0, "svc", config.root.Get()), 0);
        ZqSharedPtrT<IObjectFactory> factory;
        EXPECT_EQ(host->LoadFactory("comp", c.id, &factory), 0);
    }
    // A negative delay handed on as unsigned is refused, not waited for.
    Config config;
    auto loader = NewLoader();
    // The cast turns -1 into 4294967295. Taken as seconds, that would be a wait of about 136
    // years.
    EXPECT_EQ(loader->Initialize(true, static_cast<std::uint32_t>(-1), false, 0, "svc",
                                 config.root.Get()),
              kZqErrInvalidArg);
    // A null configuration is refused with the same code as the bad delay.
    EXPECT_EQ(loader->Initialize(true, 0, false, 0, "svc", nullptr), kZqErrInvalidArg);
}

TEST_F(LoaderTest, ARuleObjectThatIsNoHandlerFailsInitialisation) {
    Config config;
    config.AddRule({{"id", "p"}, {"so_name", "libZqTestRuleNotHandler.so"}}, "p");
    auto loader = NewLoader();
    // The library loads and makes an object, so Initialize and Execute both succeed. The failure
    // shows only on the worker, which goes on to close without ever reporting that the service
    // works.
    ASSERT_EQ(loader->Initialize(true, 0, false, 0, "svc", config.root.Get()), 0);
    ASSERT_EQ(loader->Execute(), 0);
    ASSERT_TRUE(journal.WaitFor(Line(7, kThread, "close retcode 0")));
    EXPECT_EQ(loader->Close(), 0);
    EXPECT_EQ(journal.Count(Line(6, kThread, "service is working now")), 0u);
    // The loader is released before the check, so that the library is looked for only after its
    // last user here is gone.
    loader = ZqSharedPtrT<ILoader>();
    EXPECT_FALSE(Loaded("libZqTestRuleNotHandler.so"));
}

// One template per process: a second loader makes none and cannot run.
TEST_F(LoaderTest, OneTemplatePerProcess) {
    // The configuration has empty lists for dependences and rules. That is valid, in contrast to a
    // missing "rules" list.
    Config config;
    auto first = NewLoader();
    ASSERT_EQ(first->Initialize(true, 0, false, 0, "svc", config.root.Get()), 0);
    auto second = NewLoader();
    // Initialize succeeds for the second loader too. That it has no template shows only when it is
    // told to execute or close.
    ASSERT_EQ(second->Initialize(true, 0, false, 0, "svc", config.root.Get()), 0);
    EXPECT_EQ(second->Execute(), kZqErrInvalidArg);
    EXPECT_EQ(second->Close(), kZqErrInvalidArg);
    // The refused calls on the second loader must not have disturbed the template of the first.
    EXPECT_EQ(first->Execute(), 0);
    EXPECT_EQ(first->Close(), 0);
}

// Template events: records what reaches the rules.
class Events : public IAppTemplateEvent {
public:
    virtual ~Events() = default;
    explicit Events(Journal* journal, int init = 0) : m_journal(journal), m_init(init) {}
    int OnInitialized() override {
        m_journal->Add("OnInitialized");
        return m_init;
    }
    int OnRunning() override {
        m_journal->Add("OnRunning");
        return 0;
    }
    int OnClosing() override {
        m_journal->Add("OnClosing");
        return 0;
    }
    int OnClosed() override {
        m_journal->Add("OnClosed");
        return 0;
    }
    // The character after the level shows the flag: "!" when it is set and a blank otherwise. A
    // set flag gives "3!app ...: failed to start 1063", a clear one "7 app ...: begin". The
    // unnamed integer is not recorded.
    void OnLog(int level, const char* module, const char* proc, const char* detail, int,
               bool flag) override {
        m_journal->Add(std::to_string(level) + (flag ? "!" : " ") + module + " " + proc + ": " +
                       detail);
    }

private:
    Journal* m_journal;
    int m_init;
};

TEST(AppTemplateTest, DelayWaitsOnTheClockBeforeTheFirstEvent) {
    // Declared first, so that it outlives the template whose worker waits on it.
    test::ManualClock clock;
    Journal journal;
    Events events(&journal);
    IAppTemplate* made = nullptr;
    ASSERT_TRUE(CreateAppTemplate("app", 0, true, 3, false, &events, &made));
    // The template comes back as a raw pointer that the caller must delete, and this takes over
    // that duty.
    std::unique_ptr<IAppTemplate> app(made);
    IAppTemplate* other = nullptr;
    // The first template still exists, so a second one is refused and the output pointer stays
    // null.
    EXPECT_FALSE(CreateAppTemplate("again", 0, true, 0, false, &events, &other));
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(app->Start(), 0);
    // Shows that the worker has reached the delay. Moving the clock before that could let the time
    // pass unnoticed by the wait.
    ASSERT_TRUE(journal.WaitFor(std::string("7 app ") + kThread + ": delay 3 seconds"));
    // 2999 ms is one short of the 3 seconds, so no event may have come yet. The next single
    // millisecond completes the 3000.
    clock.Advance(2999);
    EXPECT_EQ(journal.Count("OnInitialized"), 0u);
    clock.Advance(1);
    ASSERT_TRUE(journal.WaitFor("OnRunning"));
    EXPECT_EQ(app->Close(), 0);
    const auto lines = journal.Lines();
    // Nothing follows the "end" line, so the worker was done with its events before Close
    // returned.
    EXPECT_EQ(lines.back(), std::string("7 app ") + kClose + ": end");
}

TEST(AppTemplateTest, DebugBootWritesALineInsteadOfWaiting) {
    Journal journal;
    Events events(&journal);
    IAppTemplate* made = nullptr;
    // The delay of 3 is given together with debug boot, and there is no manual clock here. Debug
    // boot has to win, which the missing "delay" line confirms at the end.
    ASSERT_TRUE(CreateAppTemplate("app", 0, true, 3, true, &events, &made));
    std::unique_ptr<IAppTemplate> app(made);
    // Capture starts before Start because the text comes from the run that Start begins. It is
    // read after Close, when that run is over.
    testing::internal::CaptureStderr();
    ASSERT_EQ(app->Start(), 0);
    ASSERT_TRUE(journal.WaitFor("OnRunning"));
    EXPECT_EQ(app->Close(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("This is debug boot proc"),
              std::string::npos);
    for (const auto& line : journal.Lines()) EXPECT_EQ(line.find("delay"), std::string::npos);
}

TEST(AppTemplateTest, CloseBeforeStartOnlyLogsAndControlsAreAnswered) {
    Journal journal;
    Events events(&journal);
    // Built directly on the stack and not through CreateAppTemplate, which gives access to
    // HandleControl.
    SvrTemplate app("app", true, 0, false, &events);
    EXPECT_EQ(app.Close(), 0);
    // Without a Start there is no worker and nothing to close, so no rule event appears between
    // the two lines.
    EXPECT_EQ(journal.Lines(),
              std::vector<std::string>({std::string("7 app ") + kClose + ": begin",
                                        std::string("7 app ") + kClose + ": end"}));
    EXPECT_EQ(app.HandleControl(kServiceControlInterrogate), kZqErrorCallNotImplemented);
    // Stop and shutdown are accepted even though nothing is running, while interrogate is answered
    // as not implemented.
    EXPECT_EQ(app.HandleControl(kServiceControlStop), 0);
    EXPECT_EQ(app.HandleControl(kServiceControlShutdown), 0);
}

TEST(AppTemplateTest, ServiceModeOutsideAServiceManagerFails) {
    // systemd sets these two variables for its services. Removing them makes the result the same
    // when the test run itself was started by systemd.
    unsetenv("NOTIFY_SOCKET");
    unsetenv("INVOCATION_ID");
    Journal journal;
    Events events(&journal);
    SvrTemplate app("app", false, 0, false, &events);
    EXPECT_EQ(app.Start(), kZqErrServiceDispatcher);
    EXPECT_EQ(app.Close(), 0);
    // The start fails before any event, so neither OnInitialized nor a closing event is recorded,
    // although Close is still called.
    EXPECT_EQ(journal.Lines(), std::vector<std::string>({
                                   "7 app SvrTemplate::Start: work mode is service",
                                   std::string("3!app ") + kSvrStart + ": failed to start 1063",
                                   std::string("7 app ") + kClose + ": begin",
                                   std::string("7 app ") + kClose + ": end",
                               }));
}

// Under systemd: a notify socket in the environment, SIGTERM as the stop.
TEST(AppTemplateTest, ServiceModeUnderANotifySocketStopsOnSigterm) {
    // The process id in the name keeps test runs at the same time from sharing one socket.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vexa-notify-" + std::to_string(getpid())))
            .string();
    const int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is left out of the copy, so the path stays terminated
    // even if it had to be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // A socket file left over from an aborted run would make the bind fail.
    unlink(path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval limit{10, 0};
    // A message that never comes makes recv give up after 10 seconds. The test then fails on an
    // empty string and does not hang.
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Must be set before Start runs on the other thread, and after the bind, so that the first
    // message finds a receiver.
    setenv("NOTIFY_SOCKET", path.c_str(), 1);

    Journal journal;
    Events events(&journal);
    SvrTemplate app("app", false, 0, false, &events);
    int result = -1;
    // In service mode Start returns only when the service has ended, so it needs its own thread.
    // The result is read after the join.
    std::thread dispatcher([&] { result = app.Start(); });
    // A datagram socket hands out one whole message per recv, so each notification can be compared
    // as a unit.
    const auto receive = [&] {
        char buffer[256];
        const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    };
    EXPECT_EQ(receive(), "STATUS=starting");
    EXPECT_EQ(receive(), "READY=1\nSTATUS=running");
    // The stop is held back until the service reports that it works, so that the journal has the
    // full start sequence.
    ASSERT_TRUE(journal.WaitFor("6!app SvrTemplate::StartAdvService: service is working"));
    // The signal goes to this very process. If the template did not handle it, the default action
    // would end the test program.
    kill(getpid(), SIGTERM);
    dispatcher.join();
    EXPECT_EQ(result, 0);
    // The message was sent before the thread ended and waits in the socket's queue, so it can be
    // read after the join.
    EXPECT_EQ(receive(), "STOPPING=1\nSTATUS=stopping");
    // The environment belongs to the whole process, and a later test must not find a socket path
    // that no longer works.
    unsetenv("NOTIFY_SOCKET");
    close(sock);
    unlink(path.c_str());

    std::vector<std::string> flow;
    for (const auto& line : journal.Lines()) {
        // Lines about the service status are left out, which keeps the list to the flow of events.
        // One of them is counted separately at the end.
        if (line.find("status") == std::string::npos) flow.push_back(line);
    }
    // The steps up to OnRunning are logged under the qualified name, and those from "service is
    // working" on under the short one. The expected list needs both.
    const std::string mainProc = std::string("app ") + "qmx::tbx::SvrTemplate::StartAdvService: ";
    const std::string shortMain = "app SvrTemplate::StartAdvService: ";
    EXPECT_EQ(flow, std::vector<std::string>({
                        "7 app SvrTemplate::Start: work mode is service",
                        "6!" + mainProc + "service is starting",
                        "7 " + mainProc + "do OnInitialized",
                        "OnInitialized",
                        "7 " + mainProc + "do OnRunning",
                        "OnRunning",
                        "6!" + shortMain + "service is working",
                        "7 " + shortMain + "do OnClosing",
                        "OnClosing",
                        "7 " + shortMain + "do OnClosed",
                        "OnClosed",
                        "6!" + shortMain + "service is closed",
                    }));
    EXPECT_EQ(journal.Count(std::string("7 ") + mainProc +
                            "service status stopped check point 2003 wait hint 0"),
              1u);
}

}  // namespace
}  // namespace qmx::tbx
