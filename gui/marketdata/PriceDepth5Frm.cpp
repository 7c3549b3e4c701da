/*
 * Builds a popup with a code box and two lists, and forwards clicks, cell picks and price notices
 * to PriceDepthRules, which writes the lists through two cell tables. A code that is typed,
 * searched or restored ends in SetContract; the rules then call back into ShowLook for the name,
 * captions and font. Initialize must run before a contract is set, because it creates the code box
 * and name label. Closing only hides the window, so the same object can be reopened.
 */
#include "gui/marketdata/PriceDepth5Frm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/common/WindowServices.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/QtDrawing.h"
#include "gui/marketdata/EnterKeyFilter.h"
#include "gui/marketdata/MarketDataTexts.h"
#include "gui/marketdata/QuoteLists.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/QtWindowAdapters.h"

namespace dorvane::vexa::frontend {

using info_kit::Du;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

// The caption of the window; its code-dependent look is in the lists.
constexpr int kTextQuoteFont = 24;

int g_nextKeyNumber = 1;

}  // namespace

// Hands out 1, 2, 3 and so on. As the constructor's default argument it runs once for each window
// built without an explicit number.
int PriceDepth5Frm::NextKeyNumber() {
    return g_nextKeyNumber++;
}

PriceDepth5Frm::PriceDepth5Frm(MarketDataAgent& agent, EventBridge& bridge,
                               const UIMetrics& metrics, SearchDialogs* search, int keyNumber)
    : QWidget(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      PopupWindowBase<IPriceDepth5Frm>(*this, bridge),
      agent_(agent),
      metrics_(metrics),
      search_(search),
      infoDesc_(this, kInfoListId),
      depthDesc_(metrics, this, kDepthListId) {
    infoList_ =
        Named(new CListCtrlEx(MakeListStyle(metrics, kInfoListStyle), &infoDesc_, this), kInfoList);
    depthList_ = Named(new CListCtrlEx(MakeListStyle(metrics, kDepthListStyle), &depthDesc_, this),
                       kDepthList);
    infoTable_ = std::make_unique<ListCellTable>(*infoList_);
    depthTable_ = std::make_unique<ListCellTable>(*depthList_);
    // The lists get their places, columns and rows before the rules write into them.
    infoList_->setGeometry(Du(3, 19, 450, 27));
    depthList_->setGeometry(Du(2, 47, 451, 40));
    SetupContractInfoListColumns(*infoList_, metrics_);
    SetupContractDepthListColumns(*depthList_, metrics_, false);
    // The rules top the tables up to one info row and two depth rows; Initialize later measures
    // these rows to size the lists.
    rules_ =
        std::make_unique<PriceDepthRules>(agent_, bridge, *infoTable_, *depthTable_, keyNumber);
    rules_->onLookChanged = [this] { ShowLook(); };
}

// The reset unsubscribes a contract still held while the lists and tables stand. OnEventMessage
// uses rules_ unchecked, so no notice may arrive after it.
PriceDepth5Frm::~PriceDepth5Frm() {
    End();
    rules_.reset();
}

void PriceDepth5Frm::Initialize() {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(mdtext::kPriceDepthTitle));
    resize(Du(0, 0, 455, 88).size());

    auto* id = Named(new QLabel(Text(mdtext::kContractId), this), kIdLabel);
    id->setGeometry(Du(8, 6, 27, 12));
    edit_ = Named(new QLineEdit(this), kContractEdit);
    edit_->setGeometry(Du(35, 3, 87, 14));
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    window_kit::MakeUpperCaseEdit(*edit_);
    edit_->setFont(ToQFont(L"Tahoma", metrics_.GetFontHeight(), 400));
    auto* search = Named(new QPushButton(Text(mdtext::kSearch), this), kSearch);
    search->setGeometry(Du(123, 2, 15, 14));
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    auto* display = Named(new QPushButton(Text(mdtext::kDisplay), this), kDisplay);
    display->setGeometry(Du(138, 2, 39, 14));
    connect(display, &QPushButton::clicked, this, [this] { OnDisplay(); });
    onTop_ = Named(new QCheckBox(Text(mdtext::kOnTop), this), kOnTop);
    onTop_->setGeometry(Du(180, 4, 45, 11));
    // clicked fires for a user's click but not for setChecked, so code that sets the box must call
    // OnStayOnTop itself.
    connect(onTop_, &QCheckBox::clicked, this, [this] { OnStayOnTop(); });
    name_ = Named(new QLabel(this), kName);
    name_->setGeometry(Du(227, 3, 206, 13));
    name_->setFont(ToQFont(L"Tahoma", metrics_.GetFontHeightBySize(false), 400));
    quote_ = Named(new CButtonEx(this), kQuote);
    quote_->setText(Text(mdtext::kQuote));
    quote_->setGeometry(Du(435, 2, 18, 14));
    quote_->SetColorAndFont(0x80FFFF, L"Arial", kTextQuoteFont, 400);
    connect(quote_, &QPushButton::clicked, this, [this] { OnQuote(); });

    // One row and two rows: the lists never scroll and are as tall as their rows; the window
    // ends below the depth list.
    int top = infoList_->y();
    // Info list first, since each list's height places the next. With top 30, frame 1, header 20
    // and rows of 18, the info list is 2 + 20 + 18 = 40 high, the depth list starts at 72 and is
    // 58 high, and the window ends at 132.
    for (CListCtrlEx* list : {infoList_, depthList_}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        int height = 2 * list->frameWidth() + list->horizontalHeader()->height();
        for (int row = 0; row < list->GetItemCount(); ++row) height += list->rowHeight(row);
        list->setGeometry(list->x(), top, list->width(), height);
        top += height + 2;
    }
    resize(width(), top);

    // Owned by the window as its child.
    new EnterKeyFilter(*this, [this](QObject* target) {
        if (target == edit_) OnDisplay();
    });
    // Comes last, so the controls exist before the first price notice can arrive.
    Subscribe(kEventPriceUpdate);
}

void PriceDepth5Frm::ShowLook() {
    const DepthLook& look = rules_->Look();
    // Captions and header highlight are redone only when the mini-index state flips.
    // miniIndexShown_ starts false, matching the false given to SetupContractDepthListColumns, so
    // a first ordinary contract leaves the header alone.
    if (look.miniIndex != miniIndexShown_) {
        miniIndexShown_ = look.miniIndex;
        for (int col : {kDepthBestBidColumn, kDepthBestAskColumn})
            depthList_->SetColumnCaption(col, ContractDepthColumnCaption(col, look.miniIndex));
        depthDesc_.SetHeaderHighlight(look.miniIndex);
        depthList_->horizontalHeader()->viewport()->update();
    }
    depthDesc_.SetOwnRowFont(look.smallFont);
    depthList_->viewport()->update();
    name_->setText(Q(look.name));
}

void PriceDepth5Frm::SetContract(const std::wstring& code) {
    rules_->SetContract(code);
}

void PriceDepth5Frm::OnDisplay() {
    SetContract(edit_->text().toStdWString());
}

void PriceDepth5Frm::OnSearch() {
    if (search_ == nullptr) return;
    // Makes closeEvent refuse to close while the picker runs. A return added before the flag is
    // cleared below would leave the window impossible to close.
    pickerBusy_ = true;
    const bool onTop = onTop_->isChecked();
    // Raised only for the picker's run; a window whose box is already checked is topmost and must
    // stay so afterwards.
    if (!onTop) window_kit::SetTopmost(*this, true);
    std::shared_ptr<const ContractView> chosen;
    if (search_->RunContractSearch(true, chosen) && chosen) {
        const std::wstring code = chosen->getCode();
        edit_->setText(Q(code));
        SetContract(code);
    }
    if (!onTop) window_kit::SetTopmost(*this, false);
    pickerBusy_ = false;
}

void PriceDepth5Frm::OnQuote() {
    rules_->OnQuote();
}

void PriceDepth5Frm::OnStayOnTop() {
    window_kit::SetTopmost(*this, onTop_->isChecked());
}

void PriceDepth5Frm::OnCellSelected(int listId, int row, int col, ItemData,
                                    const std::wstring& text) {
    rules_->OnCellSelected(listId, row, col, text);
}

LResult PriceDepth5Frm::OnEventMessage(unsigned message, WParam wParam, LParam) {
    // wParam carries the address of the sender's update, which must stay valid during this call;
    // zero is ignored.
    if (message == WM_VEXA_PRICE_UPDATE && wParam != 0)
        rules_->OnPriceUpdate(*reinterpret_cast<const PriceUpdateView*>(wParam));
    return 0;
}

void PriceDepth5Frm::GetLayout(SavedWindowRecord& record) const {
    record.valid = true;
    // Saves what the box holds, even a code typed but not yet displayed.
    record.contract = edit_->text().trimmed().toStdWString();
    record.rect = PopupScreenRect(*this);
}

// Only the corner is restored; the size stays as Initialize computed it. A recorded code the agent
// no longer knows brings up the not-tradable dialog here.
void PriceDepth5Frm::RestoreLayout(const SavedWindowRecord& record) {
    rules_->ClearPlacement();
    PopupMove(*this, record.rect.left, record.rect.top);
    edit_->setText(Q(record.contract));
    SetContract(record.contract);
}

void PriceDepth5Frm::closeEvent(QCloseEvent* event) {
    // Ignored on both paths, so Qt neither closes nor deletes the window; the rules drop the
    // contract before it is hidden.
    event->ignore();
    if (pickerBusy_) return;
    rules_->Shutdown();
    hide();
}

}  // namespace dorvane::vexa::frontend
