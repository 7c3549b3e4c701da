/*
 * Runs the application controller against real files in temporary folders, to check what a login
 * loads, what each change writes and what the next start reads back. The fixture points the data
 * and configuration locations at those folders through environment variables, so a controller must
 * be built after them. Most tests call configure with a login id and a fake profile, act, and then
 * look for the ini files on disk. Without a usable login, user files must not appear.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Fakes.h"
#include "PopupFakes.h"
#include "gui/controller/ApplicationController.h"
#include "tests/gui/kit/ApiFakes.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

namespace fs = std::filesystem;

class Controller : public ::testing::Test {
protected:
    // The default limit of 100 lies above the quantities used here, so a saved value is capped
    // only where a test passes a smaller limit.
    qmx::ZqSharedPtrT<api::IAccountProfile> Profile(std::int32_t maxDContract = 100) {
        auto profile = MakeApi<FakeApiProfile>();
        profile->maxDContract = maxDContract;
        return As<api::IAccountProfile>(profile);
    }
    fs::path UserFolder(const char* id) const { return data.path() / "VEXA" / id; }

    // Declaration order matters: the folders must exist before the environment entries below read
    // their paths, and, being destroyed in reverse order, they outlive those entries.
    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    ScopedPresenter messages;
};

// Configuring reads defaults but must not create the user's folder; it appears only once saveAll
// runs. That is why its absence is checked before the save and the file's presence after it.
TEST_F(Controller, AFirstLoginGetsFirstRunValuesAndNothingIsWrittenBeforeTheExit) {
    ApplicationController controller;
    controller.configure(L"trader1", Profile(), false);
    const FormValues& form = controller.getUserSettings().formValues();
    EXPECT_EQ(form.DefQuantity, 1);
    for (bool on : {form.PopupForDoneOrder, form.SoundMode, form.PromptPrice,
                    form.PromptDuplicateOrder, form.PromptPlaceOrder, form.EnableTendencyBar,
                    form.UpdateRealtimePosition, form.WithdrawConfirmWhenQuickTrade})
        EXPECT_TRUE(on);
    // The one prompt in this group that starts switched off, hence its place outside the loop.
    EXPECT_FALSE(form.PromptStockFuturesPrice);
    EXPECT_EQ(form.WarningPrice, 20);
    EXPECT_EQ(form.ActiveTimeoutDuration, 120);
    EXPECT_EQ(controller.getLoginId(), L"trader1");
    EXPECT_EQ(controller.getUserFolder(), UserFolder("trader1").wstring());
    EXPECT_FALSE(fs::exists(UserFolder("trader1")));

    EXPECT_TRUE(controller.saveAll());
    EXPECT_TRUE(fs::exists(config.path() / "Config.ini"));
    EXPECT_TRUE(fs::exists(UserFolder("trader1") / "Setting.ini"));
}

TEST_F(Controller, ExitSavesTheUserAndTheWindowsAndTheNextStartRestoresThem) {
    {
        // This controller lives in its own block so that it is gone before the second one starts;
        // whatever the second one knows can then come only from the files.
        ApplicationController controller;
        controller.configure(L"trader1", Profile(), false);
        controller.getUserSettings().setDefQuantity(50);
        Made<FakeDepth> depths;
        // Gives the fake window a valid layout to report, which saveAll stores. Its left 40, top
        // 60 and contract HSIZ4 are the values looked for after the restart.
        depths.prepare = [](FakeDepth& w) {
            w.layout.valid = true;
            w.layout.rect = {40, 60, 340, 260};
            w.layout.contract = L"HSIZ4";
        };
        // Passed by reference, so that the windows made are recorded in the test's own object and
        // not in a copy held by the maker.
        controller.popups().makers().priceDepth5 = std::ref(depths);
        std::shared_ptr<IPriceDepth5Frm> window;
        ASSERT_TRUE(controller.popups().showPriceDepth5Frm(window));
        EXPECT_TRUE(controller.saveAll());
        // Saving also closes the popups: the window is destroyed once, by saveAll itself and not
        // by the controller's destructor.
        EXPECT_EQ(depths.windows[0]->destroyed, 1);
    }
    ApplicationController controller;
    controller.configure(L"trader1", Profile(10), false);
    // The profile's quantity limit caps what the file holds.
    EXPECT_EQ(controller.getUserSettings().getDefQuantity(), 10);
    Made<FakeDepth> depths;
    // The maker has to be in place before restoreWindows, which creates the saved windows through
    // it.
    controller.popups().makers().priceDepth5 = std::ref(depths);
    controller.popups().restoreWindows();
    ASSERT_EQ(depths.windows.size(), 1u);
    EXPECT_EQ(depths.windows[0]->applied->contract, L"HSIZ4");
    EXPECT_EQ(depths.windows[0]->rect.left, 40);
    EXPECT_EQ(depths.windows[0]->rect.top, 60);
}

TEST_F(Controller, WithoutALoginOnlyConfigIniIsWritten) {
    ApplicationController controller;
    controller.loadConfiguration();
    EXPECT_TRUE(controller.saveAll());
    EXPECT_TRUE(fs::exists(config.path() / "Config.ini"));
    EXPECT_FALSE(fs::exists(data.path() / "VEXA"));
}

// Joined to the data folder, "../other" would climb out of VEXA and land beside it. The id
// therefore yields an empty user folder, saveAll and saveOrderRules report false, and both the
// joined and the climbed location are checked for stray folders.
TEST_F(Controller, ALoginIdThatCannotNameAFolderKeepsDefaultsAndWritesNoUserFile) {
    ApplicationController controller;
    controller.configure(L"../other", Profile(), false);
    EXPECT_TRUE(controller.getUserFolder().empty());
    EXPECT_EQ(controller.getUserSettings().getDefQuantity(), 1);
    EXPECT_FALSE(controller.saveAll());
    controller.saveAlertFile(0);
    EXPECT_FALSE(controller.saveOrderRules());
    EXPECT_FALSE(fs::exists(data.path() / "VEXA" / "other"));
    EXPECT_FALSE(fs::exists(data.path() / "other"));
}

// The profile's rights, one permission at a time.
TEST_F(Controller, ProfileRightsComeFromTheirPermissionBytes) {
    struct Case {
        int permission;  // 1 to 5; 0 none
        bool supervisor;
        // A pointer to member, so that one loop can compare the right a row expects with all the
        // others.
        bool ProfileRights::*right;
    };
    const Case cases[] = {
        {1, false, &ProfileRights::allowsTPlusOne}, {2, false, &ProfileRights::allowsOCOOrders},
        {3, false, &ProfileRights::canEnterOrders}, {4, false, &ProfileRights::localTrading},
        {5, false, &ProfileRights::foreignTrading}, {0, true, &ProfileRights::canApprove},
    };
    const std::vector<bool ProfileRights::*> all = {
        &ProfileRights::allowsTPlusOne, &ProfileRights::allowsOCOOrders,
        &ProfileRights::canEnterOrders, &ProfileRights::localTrading,
        &ProfileRights::foreignTrading, &ProfileRights::canApprove};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permission);
        auto profile = MakeApi<FakeApiProfile>();
        // Permissions are numbered from 1 but stored from 0: permission 3 sets permissions[2]. Row
        // 0 sets none and relies on the supervisor flag alone.
        if (c.permission > 0) profile->permissions[c.permission - 1] = 1;
        profile->supervisor = c.supervisor ? 1 : 0;
        profile->maxDContract = 37;
        ApplicationController controller;
        controller.configure(L"trader1", As<api::IAccountProfile>(profile), false);
        const ProfileRights& rights = controller.getProfileRights();
        // Checks the whole set, so a permission that also switched on a neighbouring right would
        // fail here.
        for (bool ProfileRights::*right : all) EXPECT_EQ(rights.*right, right == c.right);
        EXPECT_EQ(rights.maxOrderQuantity, 37);
    }
}

// ---- order rules

std::shared_ptr<OCOContractEntry> WaitingEntry(const wchar_t* refNo) {
    // Status, filled quantity and price keep their initial values, which the first steps of the
    // update test expect to be zero.
    auto entry = std::make_shared<OCOContractEntry>();
    entry->RefNo = refNo;
    entry->Contract = L"HSIZ4";
    entry->Account = L"ACC1";
    entry->Quantity = 5;
    return entry;
}

// Account and contract default to those of WaitingEntry, so a step names them only when it wants a
// mismatch.
qmx::ZqSharedPtrT<api::IOrderDetail> Update(const wchar_t* refNo, const wchar_t* status,
                                            std::optional<std::int32_t> filled,
                                            std::optional<double> executed,
                                            const wchar_t* account = L"ACC1",
                                            const wchar_t* contract = L"HSIZ4") {
    auto order = MakeApi<FakeApiOrder>();
    order->account = account;
    order->contractCode = contract;
    order->referenceNumber = refNo;
    order->status = status;
    order->filled = filled;
    order->executedPrice = executed;
    return As<api::IOrderDetail>(order);
}

TEST_F(Controller, AnOrderUpdateMovesItsWaitingOCOEntry) {
    // The fields ending in _after describe the entry once the step has run. They carry over from
    // row to row, because all steps act on the same entry; reordering rows changes the expected
    // values.
    struct Step {
        const wchar_t* refNo;
        const wchar_t* status;
        std::optional<std::int32_t> filled;
        std::optional<double> executed;
        bool matched;
        int status_after;
        int filled_after;
        double price_after;
        const wchar_t* account = L"ACC1";
        const wchar_t* contract = L"HSIZ4";
    };
    // One entry "R1" of ACC1 and HSIZ4, updated in turn; the order's filled quantity is
    // cumulative. An order is the entry's only by its reference, account and contract.
    const Step steps[] = {
        {L"R9", L"DN", 3, 100, false, 0, 0, 0},
        {L"R1", L"DN", 3, 100, false, 0, 0, 0, L"ACC2"},
        {L"R1", L"DN", 3, 100, false, 0, 0, 0, L"ACC1", L"HHIZ4"},
        {L"R1", L"DN", 3, 100.5, true, 1, 3, 100.5},
        {L"R1", L"DN", 5, 101, true, 1, 5, 101},  // a second fill: 5 in all, not 8
        {L"R1", L"PA", 7, 102, true, 1, 5, 101},  // other states change nothing
        {L"R1", L"WD", std::nullopt, std::nullopt, true, 2, 5, 101},
        {L"R1", L"RJ", std::nullopt, std::nullopt, true, 2, 5, 101},
        {L"", L"DN", 9, 103, false, 2, 5, 101},
    };
    ApplicationController controller;
    controller.configure(L"trader1", Profile(), false);
    // The controller keeps this same object, so its updates can be read here without fetching the
    // list again.
    auto entry = WaitingEntry(L"R1");
    controller.addOCOContractEntry(entry);
    const fs::path file = UserFolder("trader1") / "OrderRule.ini";
    for (const Step& s : steps) {
        SCOPED_TRACE(std::wstring(s.refNo) + L" " + s.status);
        // Clears the file left by the previous step or by adding the entry, so that its existence
        // below proves a write by this step.
        fs::remove(file);
        EXPECT_EQ(controller.updateOCOEntriesFromOrder(
                      *Update(s.refNo, s.status, s.filled, s.executed, s.account, s.contract)),
                  s.matched);
        // The file follows the match, not the change: the PA step alters no field of the entry and
        // still writes it.
        EXPECT_EQ(fs::exists(file), s.matched);
        EXPECT_EQ(entry->Status, s.status_after);
        EXPECT_EQ(entry->FilledQuantity, s.filled_after);
        EXPECT_DOUBLE_EQ(entry->Price, s.price_after);
    }
}

TEST_F(Controller, RuleChangesAreWrittenAtOnceAndOnlyWhenSomethingChanged) {
    ApplicationController controller;
    controller.configure(L"trader1", Profile(), false);
    const fs::path file = UserFolder("trader1") / "OrderRule.ini";
    // Removing an unknown id still returns 0; only the missing file shows that nothing was done.
    EXPECT_EQ(controller.removeOCOContractEntry(12345), 0);
    EXPECT_FALSE(fs::exists(file));
    auto entry = WaitingEntry(L"R1");
    EXPECT_EQ(controller.addOCOContractEntry(entry), 0);
    EXPECT_TRUE(fs::exists(file));
    OrderRuleStore::OCOContractEntries shared;
    controller.getOCOContractEntries(shared);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0], entry);  // the same object, not a copy
    fs::remove(file);
    EXPECT_EQ(controller.removeOCOContractEntry(entry->id), 0);
    EXPECT_TRUE(fs::exists(file));
    // The getter replaces the caller's list rather than adding to it: the one entry fetched
    // earlier is gone.
    controller.getOCOContractEntries(shared);
    EXPECT_TRUE(shared.empty());

    auto automatic = std::make_shared<OCOAutoContractEntry>();
    controller.addOCOAutoContractEntry(automatic);
    OrderRuleStore::OCOAutoContractEntries autos;
    controller.getOCOAutoContractEntries(autos);
    EXPECT_EQ(autos.size(), 1u);
    fs::remove(file);
    // An id that is not in the list, so the automatic rules stay as they are and no file is
    // written.
    controller.removeOCOAutoContractEntry(automatic->id + 1000);
    EXPECT_FALSE(fs::exists(file));

    EXPECT_EQ(controller.getHotKeyRule(1).Side, 1);
    EXPECT_EQ(controller.getHotKeyRule(0).Side, 0);
    // Index 2 has no rule of its own and answers with the very object of index 0, as the equal
    // addresses show.
    EXPECT_EQ(&controller.getHotKeyRule(2), &controller.getHotKeyRule(0));
}

// Kind 0 writes AlertOrder.ini, kind 1 StoredOrder.ini, and kind 2 neither. Kind 2 is tried first,
// while both files are still absent, since a stray write could not be told apart later.
TEST_F(Controller, AlertFilesAreWrittenOnlyForALoggedInUser) {
    ApplicationController controller;
    controller.saveAlertFile(0);
    EXPECT_FALSE(fs::exists(data.path() / "VEXA"));
    controller.configure(L"trader1", Profile(), false);
    controller.saveAlertFile(2);
    EXPECT_FALSE(fs::exists(UserFolder("trader1") / "AlertOrder.ini"));
    EXPECT_FALSE(fs::exists(UserFolder("trader1") / "StoredOrder.ini"));
    controller.saveAlertFile(0);
    EXPECT_TRUE(fs::exists(UserFolder("trader1") / "AlertOrder.ini"));
    EXPECT_FALSE(fs::exists(UserFolder("trader1") / "StoredOrder.ini"));
    controller.saveAlertFile(1);
    EXPECT_TRUE(fs::exists(UserFolder("trader1") / "StoredOrder.ini"));
}

// The lookup respects case: "hsi" misses the entry stored as "HSI" and leaves the result list
// empty. No login is needed, as the entries are set in memory.
TEST_F(Controller, OCOSettingsAreFoundByTheirExactContract) {
    ApplicationController controller;
    auto entry = std::make_shared<OCOSettingEntry>();
    entry->contract = L"HSI";
    controller.setOCOSettingEntries({entry});
    UserSettings::OCOSettingEntries found;
    EXPECT_FALSE(controller.findOCOSettingEntry(L"hsi", found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(controller.findOCOSettingEntry(L"HSI", found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], entry);
}

// The dialog height is looked up at each call, so a change of display class shows in the next
// font: 15 at first, 19 for class 1. createFont takes its height from the caller, and 21 stays 21
// under class 1.
TEST_F(Controller, FontsAreTahomaAtTheDialogHeightOfTheDisplayClass) {
    ApplicationController controller;
    EXPECT_EQ(controller.createDialogFont(), (FontSpec{L"Tahoma", 15, 0}));
    controller.getUIMetrics().SetDisplayClass(1);
    EXPECT_EQ(controller.createDialogFont(), (FontSpec{L"Tahoma", 19, 0}));
    EXPECT_EQ(controller.createFont(21), (FontSpec{L"Tahoma", 21, 0}));
}

}  // namespace
}  // namespace vexa_test
