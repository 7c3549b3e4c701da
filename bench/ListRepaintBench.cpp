// An owner-data list of 100,000 rows x 10 columns whose owner changes 1,000 cells per batch:
// the time from the changes to the repainted viewport, offscreen. Beside it, the same visible
// cells painted by a bare QWidget (fill + text per cell), the floor of any list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <cstdlib>
#include <cwchar>
#include <random>

#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/QtDrawing.h"

namespace {

using namespace dorvane::vexa::frontend;

constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr int kBatch = 1000;
constexpr int kWidth = 1000, kHeight = 700;

// Serves the list in two roles: ListSetup passes it as the callback handler at construction and
// again through SetOwnerData. Text is formatted from the numbers at each request, so a changed
// value shows only once its cell is asked for again.
struct Quotes : CListCtrlEx::CallbackHandler, ListDisplayInfoSource {
    // One flat array in row order: row 2, column 3 is at 2 * 10 + 3 = 23. The rising flags use the
    // same index and take their size from this array, so they must stay declared after it.
    std::vector<int> values = std::vector<int>(static_cast<std::size_t>(kRows) * kColumns);
    std::vector<unsigned char> rising = std::vector<unsigned char>(values.size());
    // Counts text requests; the benchmarks zero it before each batch and report it as the cells
    // painted.
    std::int64_t asked = 0;
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        ++asked;
        wchar_t buffer[32];
        const int v = values[static_cast<std::size_t>(row) * kColumns + col];
        // Values are whole hundredths: 10345 gives "103.45".
        std::swprintf(buffer, 32, L"%d.%02d", v / 100, v % 100);
        text.assign(buffer);
    }
    ColorRef GetCellTextColor(int row, int col, ItemData) override {
        // The flag comes from the cell's latest Change; a cell not yet changed holds 0 and takes
        // the second colour.
        return rising[static_cast<std::size_t>(row) * kColumns + col] ? 0x0000FF : 0x008000;
    }
    ColorRef GetRowBkColor(int row, ItemData) override { return row % 2 ? 0xF0F0F0 : 0xFFFFFF; }
};

ListCtrlStyle BenchStyle() {
    ListCtrlStyle style = MakeStandardListStyle();
    style.cellColors = style.inPlaceEdit = style.inPlaceCombo = false;
    return style;
}

// The list keeps using quotes through the pointers it is given, so quotes is declared first and
// outlives it. The fixed seed makes the sequence of random draws the same in each run.
struct ListSetup {
    Quotes quotes;
    CListCtrlEx list{BenchStyle(), &quotes};
    std::mt19937 random{42};
    ListSetup() {
        for (std::size_t i = 0; i < quotes.values.size(); ++i)
            quotes.values[i] = 10000 + int(i % 977);
        list.resize(kWidth, kHeight);
        for (int c = 0; c < kColumns; ++c) list.InsertColumn(c, L"Col", kColumnRight, 95);
        list.SetOwnerData(&quotes);
        list.SetRowCount(kRows);
        list.show();
        // Gets the showing and first paint handled here, before a benchmark starts timing.
        QApplication::processEvents();
    }
    // Moves one cell by -5 to +5 and asks for its redraw: a draw with remainder 7 gives +2, so
    // 10000 becomes 10002 and counts as rising. A step of 0 clears the rising flag and still asks
    // for the redraw.
    void Change(int row, int col) {
        const std::size_t i = static_cast<std::size_t>(row) * kColumns + col;
        const int step = int(random() % 11) - 5;
        quotes.rising[i] = step > 0;
        quotes.values[i] += step;
        list.RedrawCell(row, col);
    }
};

ListSetup& Setup() {
    // Both owner-data benchmarks share this one list, and values changed by one carry over to the
    // next. It is never deleted, so no widget is destroyed during static destruction. The first
    // call needs the QApplication that main creates.
    static ListSetup* setup = new ListSetup();
    return *setup;
}

// 1,000 changed cells anywhere in the 100,000 rows, then one repaint.
void BM_OwnerDataBatchAnywhere(benchmark::State& state) {
    ListSetup& s = Setup();
    std::uniform_int_distribution<int> row(0, kRows - 1), col(0, kColumns - 1);
    std::int64_t asked = 0;
    for (auto _ : state) {
        s.quotes.asked = 0;
        for (int i = 0; i < kBatch; ++i) s.Change(row(s.random), col(s.random));
        // The redraws asked for in the batch are painted here, inside the timed loop.
        QApplication::processEvents();
        asked += s.quotes.asked;
    }
    state.counters["cells_painted_per_batch"] =
        benchmark::Counter(double(asked) / double(state.iterations()));
}

// 1,000 changes all falling on the visible rows: every visible cell repaints.
void BM_OwnerDataBatchAllVisible(benchmark::State& state) {
    ListSetup& s = Setup();
    // Whole rows only: a row height of 17 would give 700 / 17 = 41, so rows 0 to 40. Nothing here
    // scrolls the list, so the rows counted from 0 are the ones on view.
    const int visibleRows = kHeight / s.list.Style().rowHeight;
    std::uniform_int_distribution<int> row(0, visibleRows - 1), col(0, kColumns - 1);
    std::int64_t asked = 0;
    for (auto _ : state) {
        s.quotes.asked = 0;
        for (int i = 0; i < kBatch; ++i) s.Change(row(s.random), col(s.random));
        QApplication::processEvents();
        asked += s.quotes.asked;
    }
    state.counters["cells_painted_per_batch"] =
        benchmark::Counter(double(asked) / double(state.iterations()));
}

// The floor: a bare widget painting the same visible grid of texts.
class BareGrid : public QWidget {
public:
    int rowHeight = 17;
    QFont font = ToQFont(L"Tahoma", 15, 400);
    int tick = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font);
        // The extra row covers the strip left by the division: at a height of 683, 683 / 17 is 40
        // with 3 pixels over, so 41 rows are painted.
        const int rows = height() / rowHeight + 1;
        wchar_t buffer[32];
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const QRect cell(c * 95, r * rowHeight, 95, rowHeight);
                painter.fillRect(cell, r % 2 ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
                painter.setPen(QColor(0xBE, 0xBE, 0xBE));
                painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
                painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
                // Raising tick by one flips the colour of every cell and moves its number by 0.01,
                // so no two successive frames are alike.
                painter.setPen((r + c + tick) % 2 ? Qt::red : Qt::darkGreen);
                std::swprintf(buffer, 32, L"%d.%02d", (r * 7 + c + tick) / 100 + 100,
                              (r * 7 + c + tick) % 100);
                painter.drawText(cell.adjusted(5, 0, -3, 0),
                                 ToQtTextFlags(2093 & ~0x800) | Qt::TextSingleLine,
                                 QString::fromWCharArray(buffer));
            }
        }
    }
};

void BM_BareWidgetFloor(benchmark::State& state) {
    // Built on the first call and reused, because the library may call this function several times
    // while it settles the iteration count.
    static BareGrid* grid = [] {
        auto* g = new BareGrid;
        g->resize(kWidth, kHeight - 17);
        g->show();
        QApplication::processEvents();
        return g;
    }();
    for (auto _ : state) {
        ++grid->tick;
        // update() only queues the paint; processEvents() delivers it within the timed iteration.
        grid->update();
        QApplication::processEvents();
    }
}

BENCHMARK(BM_OwnerDataBatchAnywhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnerDataBatchAllVisible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWidgetFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication constructor, which picks the platform from this variable. A
    // value already set is kept, so the bench can also run on a real display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication holds on to argc and argv for its whole life, hence the statics. Having its own
    // pair also leaves the real command line to the benchmark library.
    static int qtArgc = 1;
    static char name[] = "list_repaint_bench";
    static char* qtArgv[] = {name, nullptr};
    new QApplication(qtArgc, qtArgv);  // lives until the process ends
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
