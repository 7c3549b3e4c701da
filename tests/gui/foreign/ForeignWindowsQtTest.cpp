// The foreign windows on the offscreen platform, driven through their widgets; screenshots
// under build/<preset>/screenshots/foreign.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>

#include <gtest/gtest.h>

#include "ApiFakes.h"
#include "Fakes.h"
#include "ForeignFakes.h"
#include "QtTestApp.h"
#include "gui/controls/QtDrawing.h"
#include "gui/foreign/OrderDonePositionFrm.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(Grab(widget).save(path)) << name;
}

class FakeTradeLeg final : public qmx::ZqSharedObjectImplT<api::ITradePosition> {
public:
    Text code;
    std::optional<double> price;
    std::optional<std::int32_t> bid, ask;
    api::OptionalText getContractCode() const override { return code.get(); }
    api::OptionalValue<double> getPrice() const override { return Opt(price); }
    api::OptionalValue<std::int32_t> getNumber1() const override { return Opt(bid); }
    api::OptionalValue<std::int32_t> getNumber2() const override { return Opt(ask); }
};

// A roll-trade answer with legs.
class FakeRollTradeLegs final : public qmx::ZqSharedObjectImplT<fe::RollTradeInfoResult> {
public:
    Text key;
    std::vector<qmx::ZqSharedPtrT<api::ITradePosition>> legs;
    void Add(const wchar_t* code, std::optional<double> price, std::optional<std::int32_t> bid,
             std::optional<std::int32_t> ask) {
        auto leg = MakeApi<FakeTradeLeg>();
        leg->code = code;
        leg->price = price;
        leg->bid = bid;
        leg->ask = ask;
        legs.push_back(qmx::ZqSharedPtrT<api::ITradePosition>(leg.Get()));
    }
    api::OptionalText getQueryText() const override { return key.get(); }
    std::uint32_t count() const override { return static_cast<std::uint32_t>(legs.size()); }
    int item(std::uint32_t index, qmx::ZqSharedPtrT<api::ITradePosition>* out) const override {
        if (index >= legs.size()) return api::kErrIndexOutOfRange;
        *out = legs[index];
        return 0;
    }
};

qmx::ZqSharedPtrT<FakeRollTradeLegs> Legs(const wchar_t* key) {
    auto result = MakeApi<FakeRollTradeLegs>();
    result->key = key;
    return result;
}

TEST(ForeignWindows, DonePositionShowsItsOwnOrdersLegsInTheirColours) {
    TestApp();
    LoadSubstituteFonts();
    FakeForeignSource source;
    FakeBridge bridge;
    UIMetrics metrics;
    OrderDonePositionFrm mine(source, bridge, metrics), other(source, bridge, metrics);
    mine.CreateModeless();
    other.CreateModeless();
    mine.StartQueryFor(L"ORD7");
    other.StartQueryFor(L"ORD8");
    EXPECT_EQ(mine.windowTitle(), QStringLiteral("Spread contract detail"));

    auto answer = Legs(L"ORD7");
    answer->Add(L"ESH27", 5012.25, 2, 0);
    answer->Add(L"ESM27", std::nullopt, std::nullopt, 2);
    answer->Add(L"X", 1.0, std::nullopt, std::nullopt);
    bridge.Send(WM_VEXA_ROLL_TRADE_INFO, 0,
                reinterpret_cast<LParam>(static_cast<const RollTradeInfoResult*>(answer.Get())));
    EXPECT_EQ(mine.List().GetItemCount(), 3);
    EXPECT_EQ(other.List().GetItemCount(), 0);
    EXPECT_EQ(mine.List().GetItemText(0, 1), L"5012.25");
    EXPECT_EQ(mine.List().GetItemText(1, 1), L"0");
    EXPECT_EQ(mine.List().GetItemText(2, 3), L"");
    mine.show();
    QApplication::processEvents();
    const QImage image = Grab(mine);
    const Rect row0 = mine.List().GetRowRect(0);
    const QPoint inRow0 = mine.List().viewport()->mapTo(&mine, QPoint(row0.left + 2, row0.top + 2));
    EXPECT_EQ(PixelOf(image, inRow0.x(), inRow0.y()), 0xC0C0FFu);
    SaveScreenshot(mine, "done_position.png");

    // Closing tells the main view with the window's handle and ends the subscription.
    const WindowHandle handle = mine.GetSafeHwnd();
    mine.close();
    ASSERT_FALSE(bridge.notices.empty());
    EXPECT_EQ(bridge.notices.back().message, WM_VEXA_DONE_POSITION_CLOSED);
    EXPECT_EQ(bridge.notices.back().window, handle);
    EXPECT_EQ(bridge.masks.count(handle), 0u);
}

}  // namespace
}  // namespace vexa_test
