/*
 * Shows the recorded ticks in an owner-data list whose texts and row colours come from the rules
 * object on request. Price messages go to the rules, which store a tick and call back with the new
 * count, and the list then takes that count as its number of rows. A contract is chosen either by
 * SelectContract or through the combo. Initialize must run before either is used, since it creates
 * the combo.
 */
#include "gui/marketdata/IntradayTickFrm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/marketdata/MarketDataTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

using info_kit::Du;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kTextTitle = 5795;        // "All day record"
constexpr int kTextReset = 5796;        // "Reset"
constexpr int kTextColumnFirst = 5797;  // "Time", "Last", "Buy", "Sell", "Volumn"
// Widths by column, in the order of the captions; the five add up to 311.
constexpr int kColumnWidths[kTickColumns] = {60, 67, 67, 67, 50};
constexpr int kTickListStyle = 6;

}  // namespace

IntradayTickFrm::IntradayTickFrm(MarketDataAgent& agent, EventBridge& bridge,
                                 const UIMetrics& metrics, std::size_t capacity,
                                 IntradayTickRules::Allocator allocate,
                                 std::function<void(const std::wstring&)> log)
    : QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint),
      PopupWindowBase<IIntradayTickFrm>(*this, bridge),
      rules_(agent, capacity, std::move(allocate), std::move(log)) {
    list_ = Named(new CListCtrlEx(MakeListStyle(metrics, kTickListStyle), this, this), kTickList);
    // The list holds no ticks of its own, so its row count must follow the rules' count or it
    // would ask for rows that are gone.
    rules_.onCountChanged = [this] { list_->SetRowCount(static_cast<int>(rules_.Count())); };
}

// The rules go before the QWidget base deletes the list, and their destructor does not call
// onCountChanged, so the callback cannot reach a deleted list.
IntradayTickFrm::~IntradayTickFrm() = default;

void IntradayTickFrm::Initialize() {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(kTextTitle));
    resize(Du(0, 0, 223, 393).size());
    combo_ = Named(new QComboBox(this), kContractCombo);
    combo_->setGeometry(Du(53, 4, 90, 13));
    auto* label = Named(new QLabel(Text(mdtext::kQuoteColumnFirst), this), kContractLabel);
    label->setGeometry(Du(10, 6, 40, 9));
    auto* reset = Named(new QPushButton(Text(kTextReset), this), kReset);
    reset->setGeometry(Du(161, 3, 50, 14));
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    list_->setGeometry(Du(0, 23, 223, 369));
    list_->SetOwnerData(this);
    // Caption ids run on with the column: column 0 takes 5797 and column 4 takes 5801.
    for (int col = 0; col < kTickColumns; ++col)
        list_->InsertColumn(col, LoadLocalizedString(kTextColumnFirst + col), kColumnCentre,
                            kColumnWidths[col]);
    window_kit::OnComboSelChange(*combo_, [this] { OnContractChanged(); });
    if (!rules_.LoadOfferedCodes()) return;
    for (const std::wstring& code : rules_.OfferedCodes()) combo_->addItem(Q(code));
    Subscribe(kEventPriceUpdate);
}

bool IntradayTickFrm::SelectContract(const std::wstring& code) {
    // Asked first, so a code that is not offered leaves the combo and the title as they were.
    if (!rules_.SelectContract(code)) return false;
    // Should this reach OnContractChanged, SetContract finds the code it already follows and keeps
    // the ticks.
    combo_->setCurrentIndex(combo_->findText(Q(code), Qt::MatchExactly | Qt::MatchCaseSensitive));
    setWindowTitle(Text(kTextTitle) + QStringLiteral(" ") + Q(code));
    return true;
}

void IntradayTickFrm::OnContractChanged() {
    if (combo_->currentIndex() < 0) return;
    rules_.SetContract(combo_->currentText().toStdWString());
}

void IntradayTickFrm::OnReset() {
    rules_.Reset();
    // Reset does not run onCountChanged, so the rows are emptied here. The contract stays followed
    // and later trades fill the list again.
    list_->SetRowCount(0);
}

int IntradayTickFrm::GetHeaderTextFormat(int col, int) {
    return col == 0 ? text_format::kLeft : text_format::kCenter;
}

int IntradayTickFrm::GetCellTextFormat(int, int col, ItemData, int) {
    return col == 0 ? text_format::kLeft : text_format::kCenter;
}

LResult IntradayTickFrm::OnEventMessage(unsigned message, WParam wParam, LParam) {
    // The message carries the update's address in wParam; it is read during this call and the
    // pointer is not kept here.
    if (message == WM_VEXA_PRICE_UPDATE && wParam != 0)
        rules_.OnPriceUpdate(*reinterpret_cast<const PriceUpdateView*>(wParam));
    return 0;
}

void IntradayTickFrm::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from carrying out the close itself; the window is hidden instead
    // and can be shown again, with no contract followed until one is set.
    event->ignore();
    rules_.Close();
    hide();
}

// Enter and Escape hide the window and leave it recording.
void IntradayTickFrm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            hide();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace dorvane::vexa::frontend
