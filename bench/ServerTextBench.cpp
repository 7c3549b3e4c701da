// A megabyte of server text on one line (the login's agreement) from the dialog's construction
// to its first drawn picture, beside the same dialog with a one-page agreement as the floor. Before
// the text was bounded and made breakable, the long line alone took 35 s and more.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <string>

#include "BenchApp.h"
#include "gui/controls/UIMetrics.h"
#include "gui/shell/login/LoginSideFrms.h"
#include "tests/gui/shell/login/LoginFakes.h"

namespace {

using namespace dorvane::vexa::frontend;

void ShowAgreement(benchmark::State& state, const std::wstring& text) {
    vexa::bench::OffscreenApp("server_text_bench");
    qmx::ZqSharedPtrT<vexa_test::FakeAgent> agent(new vexa_test::FakeAgent);
    agent->agreement = text;
    UIMetrics metrics;
    for (auto _ : state) {
        LoginAgreementFrm dialog(qmx::ZqSharedPtrT<dorvane::vexa::api::IAgent>(agent.Get()),
                                 metrics);
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.grab());
    }
}

void BM_MegabyteOneLineAgreement(benchmark::State& state) {
    ShowAgreement(state, std::wstring(1024 * 1024, L'A'));
}

void BM_OnePageAgreementFloor(benchmark::State& state) {
    std::wstring page;
    while (page.size() < 3000) page += L"The client shall keep the login password secret. ";
    ShowAgreement(state, page);
}

BENCHMARK(BM_MegabyteOneLineAgreement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePageAgreementFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
