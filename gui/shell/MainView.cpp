#include "gui/shell/MainView.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include "api/util/TextParse.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/DebugTrace.h"
#include "gui/common/EditSteppers.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/NumberText.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/TaskManager.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controller/ContractLookupAdapters.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/controls/QtDrawing.h"
#include "gui/marketdata/QuoteListDescriptors.h"
#include "gui/marketdata/QuoteLists.h"
#include "gui/orders/windows/OrderTicketPlacement.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/windowkit/QtWindowAdapters.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsStartup.h"
#include "gui/settings/UserSettings.h"
#include "gui/shell/login/LoginRules.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace dorvane::vexa::frontend {

using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kTextNotTradable = 5198;
constexpr int kTextAreYouSure = 5403;
constexpr int kTextRecoverOrderOk = 5404;
constexpr int kTextOrdersNotRecovered = 9470;
constexpr int kTextMessagingNotStarted = 9480;
constexpr int kTextLightTips[] = {5484, 5485, 5486};
// The pages after the first are made after the first paint, or this long after the first page
// when no paint comes.
constexpr int kRemainingPagesLatestMs = 250;
// The "+" of the depth list sits in the rightmost pixels of the header's last item.
constexpr int kAddDepthWidth = 14;
constexpr ColorRef kBuyColour = 0xE8CCFF;
constexpr ColorRef kSellColour = 0x80FFFF;
constexpr int kTimerPeriodMs = 1000;

// Moves the focusable widgets under `roots` to the end of their window's focus chain, in the
// order they had.
void MoveToFocusChainEnd(const std::vector<QWidget*>& roots) {
    if (roots.empty()) return;
    QWidget* window = roots.front()->window();
    const auto under = [&roots](const QWidget* w) {
        for (const QWidget* root : roots)
            if (root == w || root->isAncestorOf(w)) return true;
        return false;
    };
    std::vector<QWidget*> moving;
    QWidget* last = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus) continue;
        if (under(w))
            moving.push_back(w);
        else
            last = w;
    }
    if (last == nullptr) return;
    for (QWidget* w : moving) {
        QWidget::setTabOrder(last, w);
        last = w;
    }
}

std::wstring ApiText(const api::OptionalText& text) {
    return TextOrEmpty(text);
}

WindowRect ScreenRect(const QWidget& widget) {
    const QPoint topLeft = widget.mapToGlobal(QPoint(0, 0));
    return WindowRect{topLeft.x(), topLeft.y(), topLeft.x() + widget.width(),
                      topLeft.y() + widget.height()};
}

// The "Quick Open" button's pictures: a closed pane with a triangle pointing right while the
// navigator is hidden, an opened pane with the triangle pointing down while it shows.
QPixmap NavigatorPicture(int bitmap) {
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool shown = bitmap == kBitmapNavigatorShown;
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    painter.setBrush(shown ? QColor(255, 255, 255) : QColor(200, 200, 200));
    painter.drawRect(QRectF(0.5, 0.5, 13, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 90, 170));
    const QPointF closed[] = {{5, 3}, {10, 7}, {5, 11}};
    const QPointF open[] = {{3, 5}, {11, 5}, {7, 10}};
    painter.drawPolygon(shown ? open : closed, 3);
    return picture;
}

}  // namespace

// The order-entry controls over their widgets, in the shape the shared helpers take.
struct CVEXAView::EntryControls {
    QtLabelControl priceCaption;
    QtLineEditControl contract, price, quantity, limitPrice;
    QtWindowControl typeCaption;
    QtComboBoxControl type;
    QtWindowControl limitCaption, limitSpin;
    QtCheckBoxControl markupBy;
    QtLabelControl markupValue;
    QtCheckBoxControl auctionOrder, tPlusOne, advisory;
    QtComboBoxControl account;

    OrderEntryFields fields() {
        OrderEntryFields f;
        f.priceCaption = &priceCaption;
        f.contract = &contract;
        f.price = &price;
        f.quantity = &quantity;
        f.limitPrice = &limitPrice;
        f.typeCaption = &typeCaption;
        f.type = &type;
        f.limitCaption = &limitCaption;
        f.limitSpin = &limitSpin;
        f.markupBy = &markupBy;
        f.markupValue = &markupValue;
        f.auctionOrder = &auctionOrder;
        f.tPlusOne = &tPlusOne;
        f.advisory = &advisory;
        return f;
    }
};

CVEXAView::CVEXAView(ApplicationController& controller, AgentExecutor& executor,
                     TabPageMakers makers, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      executor_(executor),
      makers_(std::move(makers)),
      hub_(controller, executor, controller.popups().makers().pendingAmends.get()),
      quoteSubscriptions_(
          [this](unsigned id, const std::wstring& code, const PriceSubscriptionSet::Price& price) {
              OnQuotePrice(id, code, price);
          }),
      serverClock_(executor, [&executor] { return executor.getAgent(); }) {
    using ListOwner = MainUXMessageHub::ListCtrlCallback;
    hub_.adoptDescriptors(
        std::make_unique<ContractInfoCtrlDesc<ListOwner>>(&hub_.listCallback(), kInfoListId),
        std::make_unique<ContractDepthCtrlDesc<ListOwner>>(controller_.getUIMetrics(),
                                                           &hub_.listCallback(), kDepthListId));
    hub_.setProgressWindowMaker(controller_.popups().makers().orderProgress);
    const bool large = controller_.getUIMetrics().GetDisplayClass() == 1;
    setFont(ToQFont(L"Tahoma", large ? -13 : -11, 400));
    resize(Du(0, 0, 668, 446).size());
    BuildControls();
}

CVEXAView::~CVEXAView() {
    // The focus moves while the widgets go; the view is no longer there to hear it.
    disconnect(leaveAccountBox_);
    if (timerId_ != 0) killTimer(timerId_);
    if (initialised_) controller_.setMainView(nullptr);
    // Pages may still be subscribed; the view's handle dies with it.
    registration_.reset();
}

WindowRect CVEXAView::GetWindowRect() const {
    return ScreenRect(*this);
}

WindowRect CVEXAView::GetControlRect(int controlId) const {
    const QWidget* control = findChild<QWidget*>(window_kit::IdName(controlId));
    return control ? ScreenRect(*control) : WindowRect{};
}

// Dialog units to pixels with the dialog font's base units (Tahoma 8 at 96 or 120 DPI).
QRect CVEXAView::Du(int x, int y, int w, int h) const {
    const bool large = controller_.getUIMetrics().GetDisplayClass() == 1;
    const double fx = large ? 1.75 : 1.5;
    const double fy = large ? 2.0 : 1.625;
    return QRect(static_cast<int>(x * fx), static_cast<int>(y * fy), static_cast<int>(w * fx),
                 static_cast<int>(h * fy));
}

void CVEXAView::BuildControls() {
    auto label = [this](int id, const QRect& r) {
        auto* l = Named(new QLabel(this), id);
        l->setGeometry(r);
        return l;
    };
    auto lineEdit = [this](int id, const QRect& r) {
        auto* e = Named(new QLineEdit(this), id);
        e->setGeometry(r);
        return e;
    };
    auto button = [this](int id, const QString& text, const QRect& r) {
        auto* b = Named(new CButtonEx(this), id);
        b->setText(text);
        b->setGeometry(r);
        return b;
    };
    auto check = [this](int id, const QRect& r) {
        auto* c = Named(new QCheckBox(this), id);
        c->setGeometry(r);
        return c;
    };
    auto upDown = [this](int id, const QRect& r) {
        auto* u = Named(new window_kit::UpDownControl(this), id);
        u->setGeometry(r);
        return u;
    };

    // The quote part.
    label(kCtlQuoteIdLabel, Du(4, 5, 12, 10));
    quoteCode_ = lineEdit(kCtlQuoteCode, Du(17, 3, 62, 13));
    auto* quoteSearch = button(kCtlQuoteSearch, {}, Du(81, 3, 12, 13));
    auto* display = button(kCtlDisplay, {}, Du(95, 3, 38, 13));
    contractName_ = label(kCtlContractName, Du(137, 3, 170, 13));
    auto* quoteRequest = button(kCtlQuoteRequest, {}, Du(308, 3, 62, 13));
    quickOpen_ = button(kCtlQuickOpen, QStringLiteral("Quick Open"), Du(374, 3, 64, 13));
    infoList_ = Named(new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kInfoListStyle),
                                      hub_.getInfoDescriptor(), this),
                      kCtlInfoList);
    infoList_->setGeometry(Du(4, 19, 434, 29));
    depthList_ = Named(new CListCtrlEx(MakeListStyle(controller_.getUIMetrics(), kDepthListStyle),
                                       hub_.getDepthDescriptor(), this),
                       kCtlDepthList);
    depthList_->setGeometry(Du(4, 50, 434, 42));
    // One row and two rows: the lists never scroll.
    for (CListCtrlEx* list : {infoList_, depthList_}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // The "Enter Order" group.
    label(kCtlEnterOrderLabel, Du(448, 2, 60, 10));
    label(kCtlOrderIdLabel, Du(448, 15, 12, 10));
    orderCode_ = lineEdit(kCtlOrderCode, Du(461, 13, 52, 13));
    auto* orderSearch = button(kCtlOrderSearch, {}, Du(515, 13, 12, 13));
    gatewayLight_ = button(kCtlGatewayLight, QStringLiteral("W"), Du(530, 13, 13, 13));
    priceLight_ = button(kCtlPriceLight, QStringLiteral("P"), Du(544, 13, 13, 13));
    orderLight_ = button(kCtlOrderLight, QStringLiteral("O"), Du(558, 13, 13, 13));
    auto* serverClock = button(kCtlServerClock, QStringLiteral("T"), Du(573, 13, 13, 13));
    recoverOrder_ = button(kCtlRecoverOrder, {}, Du(588, 13, 78, 13));
    accountLabel_ = label(kCtlAccountLabel, Du(448, 30, 20, 11));
    accountLabel_->setAutoFillBackground(true);
    account_ = Named(new QComboBox(this), kCtlAccount);
    window_kit::MakeAccountCombo(*account_, {.sorted = true, .upperCase = true});
    account_->setGeometry(Du(469, 28, 70, 13));
    auto* accountSearch = button(kCtlAccountSearch, {}, Du(541, 28, 12, 13));
    label(kCtlNameLabel, Du(557, 30, 24, 10));
    accountName_ = label(kCtlAccountName, Du(582, 30, 84, 10));
    auto* priceLabel = label(kCtlPriceLabel, Du(448, 46, 34, 10));
    price_ = lineEdit(kCtlPrice, Du(483, 44, 54, 13));
    auto* priceSpin = upDown(kCtlPriceSpin, Du(537, 44, 9, 13));
    label(kCtlQuantityLabel, Du(550, 46, 44, 10));
    quantity_ = lineEdit(kCtlQuantity, Du(595, 44, 40, 13));
    auto* quantitySpin = upDown(kCtlQuantitySpin, Du(635, 44, 9, 13));
    auto* ticket = button(kCtlOrderTicket, QStringLiteral("+"), Du(648, 44, 16, 13));
    auto* typeLabel = label(kCtlTypeLabel, Du(448, 61, 24, 10));
    orderType_ = Named(new QComboBox(this), kCtlOrderType);
    orderType_->setGeometry(Du(473, 59, 60, 13));
    auto* limitLabel = label(kCtlLimitPriceLabel, Du(537, 61, 48, 10));
    limitPrice_ = lineEdit(kCtlLimitPrice, Du(586, 59, 50, 13));
    auto* limitSpin = upDown(kCtlLimitPriceSpin, Du(636, 59, 9, 13));
    markup_ = check(kCtlMarkup, Du(448, 75, 48, 11));
    markupPoints_ = label(kCtlMarkupPoints, Du(498, 76, 12, 10));
    markupPoints_->setText(QStringLiteral("0"));
    auctionOrder_ = check(kCtlAuctionOrder, Du(512, 75, 78, 11));
    tPlusOne_ = check(kCtlTPlusOne, Du(591, 75, 28, 11));
    tPlusOne_->setText(QStringLiteral("T+1"));
    advisory_ = check(kCtlAdvisory, Du(621, 75, 45, 11));
    buy_ = button(kCtlBuy, {}, Du(448, 89, 106, 22));
    sell_ = button(kCtlSell, {}, Du(559, 89, 106, 22));

    // The two tab controls: items above, pages below.
    mainTabs_ = Named(new MarkedTabBar(true, this), kCtlMainTabs);
    const QRect mainRect = Du(2, 98, 441, 345);
    mainTabs_->setGeometry(mainRect.x(), mainRect.y(), mainRect.width(), 40);
    mainTabArea_ = new QWidget(this);
    mainTabArea_->setGeometry(mainRect.adjusted(0, 40, 0, 0));
    orderPanelTabs_ = Named(new MarkedTabBar(false, this), kCtlOrderPanels);
    const QRect panelRect = Du(446, 130, 220, 313);
    orderPanelTabs_->setGeometry(panelRect.x(), panelRect.y(), panelRect.width(), 22);
    orderPanelArea_ = new QWidget(this);
    orderPanelArea_->setGeometry(panelRect.adjusted(0, 22, 0, 0));

    entry_ = std::make_unique<EntryControls>(EntryControls{
        QtLabelControl(*priceLabel), QtLineEditControl(*orderCode_), QtLineEditControl(*price_),
        QtLineEditControl(*quantity_), QtLineEditControl(*limitPrice_), QtWindowControl(*typeLabel),
        QtComboBoxControl(*orderType_), QtWindowControl(*limitLabel), QtWindowControl(*limitSpin),
        QtCheckBoxControl(*markup_), QtLabelControl(*markupPoints_),
        QtCheckBoxControl(*auctionOrder_), QtCheckBoxControl(*tPlusOne_),
        QtCheckBoxControl(*advisory_), QtComboBoxControl(*account_)});

    // Commands.
    auto loadQuoteCode = [this] { LoadContract(quoteCode_->text().toStdWString()); };
    connect(display, &QPushButton::clicked, this, loadQuoteCode);
    connect(quoteRequest, &QPushButton::clicked, this, [this] { OnQuoteRequest(); });
    connect(recoverOrder_, &QPushButton::clicked, this, [this] { OnRecoverOrder(); });
    connect(ticket, &QPushButton::clicked, this, [this] { OnOrderTicket(); });
    connect(buy_, &QPushButton::clicked, this, [this] { OnPlaceOrder(1); });
    connect(sell_, &QPushButton::clicked, this, [this] { OnPlaceOrder(0); });
    connect(quickOpen_, &QPushButton::clicked, this, [this] { OnToggleNavigator(); });
    window_kit::OnEditChange(*orderCode_, [this] { OnOrderCodeChanged(); });
    window_kit::MakeUpperCaseEdit(*quoteCode_);
    window_kit::MakeUpperCaseEdit(*orderCode_);
    // Typing in the account box: the typed text is the current account, known or not. A pick
    // from the list is no typing: it is broadcast once, by the selection below.
    connect(account_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!initialised_) return;
        const std::wstring typed = text.toStdWString();
        qmx::ZqSharedPtrT<api::IAccount> found;
        if (auto agent = executor_.getAgent())
            agent->getAccount(typed.c_str(), std::addressof(found));
        ShowAccountInfo(found);
        executor_.broadcastAccountTyped(typed);
    });
    // Leaving the box settles on the account typed there, when it is one: the windows that
    // follow only such an account (the order panels' filters) take it now.
    leaveAccountBox_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            const auto inBox = [this](const QWidget* w) {
                return w != nullptr && (w == account_ || w == account_->lineEdit());
            };
            if (!initialised_ || !inBox(old) || inBox(now)) return;
            const std::wstring typed = account_->currentText().toStdWString();
            qmx::ZqSharedPtrT<api::IAccount> found;
            auto agent = executor_.getAgent();
            if (typed.empty() || !agent ||
                agent->getAccount(typed.c_str(), std::addressof(found)) != 0 || !found)
                return;
            executor_.broadcastAccountChanged(typed);
        });
    connect(account_, &QComboBox::activated, this, [this] { SelectAccountFromCombo(); });
    connect(orderType_, &QComboBox::activated, this, [this] {
        auto agent = executor_.getAgent();
        ApplyOrderTypeSelection(agent.Get(), orderTypes_, entry_->fields());
    });
    connect(auctionOrder_, &QCheckBox::clicked, this, [this] {
        auto agent = executor_.getAgent();
        FillPriceWithLast(agent.Get(), entry_->fields());
    });
    auto stepPrice = [this](QLineEdit* edit, int delta) {
        window_kit::LineEditField field(*edit);
        std::shared_ptr<const ContractView> contract;
        if (orderContract_) contract = std::make_shared<ApiContractView>(orderContract_);
        StepPriceEdit(field, contract.get(), window_kit::IsUpDelta(delta));
    };
    priceSpin->onDelta = [this, stepPrice](int delta) { stepPrice(price_, delta); };
    limitSpin->onDelta = [this, stepPrice](int delta) { stepPrice(limitPrice_, delta); };
    quantitySpin->onDelta = [this](int delta) {
        window_kit::LineEditField field(*quantity_);
        StepQuantityEdit(field, window_kit::IsUpDelta(delta));
    };
    connect(quoteSearch, &QPushButton::clicked, this, [this] { OnContractSearch(); });
    connect(orderSearch, &QPushButton::clicked, this, [this] { OnContractSearch(); });
    connect(accountSearch, &QPushButton::clicked, this, [this] { OnAccountSearch(); });
    connect(serverClock, &QPushButton::clicked, this, [this] { OnServerClock(); });

    for (QLineEdit* e : {quoteCode_, orderCode_, price_, quantity_, limitPrice_})
        e->installEventFilter(this);
    account_->installEventFilter(this);
    if (account_->lineEdit()) account_->lineEdit()->installEventFilter(this);
}

void CVEXAView::OnInitialUpdate() {
    if (initialised_) return;
    messagingLights_.OnLoginEnded(::vexa::platform::CurrentClock().SteadyMilliseconds());
    registration_ = std::make_unique<WindowRegistration>(executor_.windows(), *this);
    handle_ = registration_->handle();
    controller_.setMainView(this, handle_);
    controller_.popups().createStartupWindows();
    executor_.setMainWindow(handle_);

    contractName_->clear();
    const UIMetrics& metrics = controller_.getUIMetrics();
    const QFont editFont = ToQFont(L"Tahoma", metrics.GetFontHeight(), 400);
    for (QLineEdit* e : {quoteCode_, orderCode_, price_, quantity_}) e->setFont(editFont);
    contractName_->setFont(ToQFont(L"Tahoma", metrics.GetFontHeightBySize(true), 700));

    const struct {
        int id;
        int text;
    } captions[] = {{kCtlRecoverOrder, 5275},
                    {kCtlQuoteRequest, 5257},
                    {kCtlQuoteIdLabel, 5381},
                    {kCtlQuoteSearch, 5242},
                    {kCtlDisplay, 5243},
                    {kCtlEnterOrderLabel, 5256},
                    {kCtlOrderIdLabel, 5381},
                    {kCtlAccountLabel, 5255},
                    {kCtlAccountSearch, 5242},
                    {kCtlOrderSearch, 5242},
                    {kCtlPriceLabel, 5244},
                    {kCtlQuantityLabel, 5249},
                    {kCtlNameLabel, 5248},
                    {kCtlMarkup, 5250},
                    {kCtlAuctionOrder, 5251},
                    {kCtlTypeLabel, 5247},
                    {kCtlLimitPriceLabel, 5245},
                    {kCtlAdvisory, 5254},
                    {kCtlBuy, 5252},
                    {kCtlSell, 5253}};
    for (const auto& c : captions) {
        QWidget* w = findChild<QWidget*>(window_kit::IdName(c.id));
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(Text(c.text));
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(Text(c.text));
    }

    SetupQuoteLists();
    CreateTabPages();
    SetupOrderPanelControls();
    CreateOrderPanels();

    executor_.subscribe(handle_, kMainViewEvents);

    auto agent = executor_.getAgent();
    if (const std::wstring only = OnlyAccountCode(); !only.empty())
        executor_.broadcastAccountChanged(only);
    initialised_ = true;
    // The other pages right after the first frame; a window that is not painted soon (started
    // minimised, hidden) still gets them, as the alert and hot-key pages work unseen.
    window_kit::AfterFirstPaint(*this, kRemainingPagesLatestMs, [this] { MakeRemainingPages(); });
    if (agent) agent->recoverOrders(false);
    executor_.broadcastSettingsChanged(static_cast<int>(kSettingsChangedOrderEntry));
    executor_.broadcastSettingsChanged(static_cast<int>(kSettingsChangedAccounts));
    if (const std::wstring current = CurrentAccountCode(); !current.empty())
        executor_.broadcastAccountChanged(current);

    tPlusOne_->setEnabled(controller_.getAccountProfile() &&
                          controller_.getProfileRights().allowsTPlusOne);
    for (int i = 0; i < 3; ++i) {
        CButtonEx* l = light(i == 0 ? kCtlGatewayLight : i == 1 ? kCtlPriceLight : kCtlOrderLight);
        l->setToolTip(Text(kTextLightTips[i]));
    }
    controller_.refreshUserActiveTime();
    timerId_ = startTimer(kTimerPeriodMs);
    // Without a messaging link no price and no order reply comes: the lights are red from the
    // start, and the user is told once the window is up.
    UpdateLights();
    if (!executor_.messagingStarted())
        QTimer::singleShot(0, this,
                           [] { ShowMessage(LoadLocalizedString(kTextMessagingNotStarted)); });
}

void CVEXAView::SetupQuoteLists() {
    const UIMetrics& metrics = controller_.getUIMetrics();
    SetupContractInfoListColumns(*infoList_, metrics);
    SetupContractDepthListColumns(*depthList_, metrics, true);
    // Each list as tall as its header and rows, so no empty band shows below them.
    for (CListCtrlEx* list : {infoList_, depthList_}) {
        int height = 2 * list->frameWidth() + list->horizontalHeader()->height();
        for (int row = 0; row < list->GetItemCount(); ++row) height += list->rowHeight(row);
        list->resize(list->width(), height);
    }
    addDepth_ = Named(
        new CEmbeddedButton(hub_.getAddMoreCallback(), depthList_->horizontalHeader()->viewport()),
        kCtlAddDepth);
    addDepth_->setText(QStringLiteral("+"));
    addDepth_->setFocusPolicy(Qt::NoFocus);
    PlaceAddDepthButton();
    addDepth_->show();
}

// Into the rightmost pixels of the depth header's last item.
void CVEXAView::PlaceAddDepthButton() {
    QHeaderView* header = depthList_->horizontalHeader();
    const int last = header->count() - 1;
    if (last < 0) return;
    const int right = header->sectionViewportPosition(last) + header->sectionSize(last);
    addDepth_->setGeometry(right - kAddDepthWidth, 0, kAddDepthWidth, header->height());
}

void CVEXAView::SetupOrderPanelControls() {
    for (int id :
         {kCtlTypeLabel, kCtlOrderType, kCtlLimitPriceLabel, kCtlLimitPrice, kCtlLimitPriceSpin})
        if (QWidget* w = findChild<QWidget*>(window_kit::IdName(id))) w->hide();
    accountName_->clear();
    buy_->SetColorAndFont(kBuyColour, L"Arial", 24, 700);
    sell_->SetColorAndFont(kSellColour, L"Arial", 24, 700);
    recoverOrder_->SetColorAndFont(kSellColour, L"Arial", 16, 700);
    // The lights start green and follow the states from the first event on.
    for (CButtonEx* l : {gatewayLight_, priceLight_, orderLight_}) {
        l->SetColorAndFont(kLightUp, L"Arial", 12, 700);
        l->setProperty("lightUp", true);
    }
    quickOpen_->SetColorAndFont(0xF0F0F0, L"Arial", 14, 400);
    ShowNavigatorPicture(kBitmapNavigatorHidden);
}

void CVEXAView::CreateTabPages() {
    for (int tab = 0; tab < kMainTabCount; ++tab)
        mainTabs_->addTab(Text(kMainTabTextIds[static_cast<std::size_t>(tab)]));
    // Only the page shown at start is made before the first paint; the rest follow right after
    // it (MakeRemainingPages), or sooner when something needs them.
    QWidget* first = MakeTabPage(0);
    marketDataPage_ = PageHandle(*first);
    first->show();
    mainTabs_->setCurrentIndex(controller_.getUIMetrics().GetZero());
    mainTabs_->onSelected = [this](int index) { OnMainTabSelected(index); };
}

QWidget* CVEXAView::MakeTabPage(int tab) {
    const QRect rect(QPoint(0, 0), mainTabArea_->size());
    const TabPageMaker& maker = makers_.pages[static_cast<std::size_t>(tab)];
    QWidget* page = maker ? maker(rect, mainTabArea_) : nullptr;
    if (page == nullptr) {
        page = new QWidget(mainTabArea_);
        page->setGeometry(rect);
    }
    page->setObjectName(QStringLiteral("page%1").arg(tab));
    page->hide();
    tabPages_.push_back(page);
    pageWindows_.push_back(std::make_unique<QtPageWindow>(*page, PageHandle(*page)));
    pageList_.push_back(pageWindows_.back().get());
    return page;
}

void CVEXAView::MakeRemainingPages() {
    // Once: a maker that reaches back here while the pages are being made starts no second
    // round.
    if (!initialised_ || makingPages_ ||
        tabPages_.size() == static_cast<std::size_t>(kMainTabCount))
        return;
    makingPages_ = true;
    const auto known = executor_.snapshotSubscribers();
    while (tabPages_.size() < static_cast<std::size_t>(kMainTabCount))
        MakeTabPage(static_cast<int>(tabPages_.size()));
    makingPages_ = false;
    // The pages joined the focus chain behind the order panels; Tab keeps going from the pages
    // to the panels, as when every page was made first.
    MoveToFocusChainEnd(orderPanels_);
    // The start-up's account and settings notices, as the pages made before them heard them.
    if (const std::wstring only = OnlyAccountCode(); !only.empty())
        executor_.broadcastAccountChangedToNewcomers(*known, only);
    executor_.broadcastSettingsChangedToNewcomers(*known,
                                                  static_cast<int>(kSettingsChangedOrderEntry));
    executor_.broadcastSettingsChangedToNewcomers(*known,
                                                  static_cast<int>(kSettingsChangedAccounts));
    if (const std::wstring current = CurrentAccountCode(); !current.empty())
        executor_.broadcastAccountChangedToNewcomers(*known, current);
}

std::wstring CVEXAView::OnlyAccountCode() const {
    auto agent = executor_.getAgent();
    qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>> accounts;
    if (!agent || agent->getAccounts(false, std::addressof(accounts)) != 0 || !accounts ||
        accounts->count() != 1)
        return {};
    qmx::ZqSharedPtrT<api::IAccount> only;
    if (accounts->item(0, std::addressof(only)) != 0 || !only) return {};
    return ApiText(only->getLocalCode());
}

std::wstring CVEXAView::CurrentAccountCode() const {
    ExecutorAgentSource source(executor_);
    std::wstring current;
    GetCurrentAccount(current, source);
    return current;
}

const std::vector<QWidget*>& CVEXAView::tabPages() {
    MakeRemainingPages();
    return tabPages_;
}

void CVEXAView::CreateOrderPanels() {
    const QRect rect(QPoint(0, 0), orderPanelArea_->size());
    const QString blanks(10, QLatin1Char(' '));
    orderPanelTabs_->addTab(Text(kTextLocalPanel) + blanks);
    orderPanelTabs_->addTab(Text(kTextForeignPanel) + blanks);
    // The library files orders awaiting approval in the need-approval list for exactly the
    // users who may approve: the tab must be there for them, or such orders show nowhere.
    const bool approval =
        controller_.getAccountProfile() && controller_.getProfileRights().canApprove;
    QWidget* local =
        makers_.localPanel ? makers_.localPanel(rect, orderPanelArea_, approval) : nullptr;
    QWidget* foreign = makers_.foreignPanel ? makers_.foreignPanel(rect, orderPanelArea_) : nullptr;
    for (QWidget** panel : {&local, &foreign}) {
        if (*panel == nullptr) {
            *panel = new QWidget(orderPanelArea_);
            (*panel)->setGeometry(rect);
        }
        (*panel)->hide();
        orderPanels_.push_back(*panel);
        pageWindows_.push_back(std::make_unique<QtPageWindow>(**panel, PageHandle(**panel)));
        panelList_.push_back(pageWindows_.back().get());
    }
    local->setObjectName(QStringLiteral("localPanel"));
    foreign->setObjectName(QStringLiteral("foreignPanel"));
    local->show();
    orderPanelTabs_->setCurrentIndex(0);
    orderPanelTabs_->onSelected = [this](int index) { OnPanelSelected(index); };
}

CButtonEx* CVEXAView::light(int controlId) const {
    switch (controlId) {
        case kCtlGatewayLight:
            return gatewayLight_;
        case kCtlPriceLight:
            return priceLight_;
        case kCtlOrderLight:
            return orderLight_;
        default:
            return nullptr;
    }
}

void CVEXAView::SetLight(int controlId, bool up) {
    if (CButtonEx* l = light(controlId)) {
        l->SetBackColor(LightColour(up));
        l->setProperty("lightUp", up);
    }
}

LResult CVEXAView::OnEventMessage(unsigned message, WParam wParam, LParam lParam) {
    PopupWindowManager& popups = controller_.popups();
    const auto handle = static_cast<WindowHandle>(wParam);
    switch (message) {
        case WM_VEXA_GATEWAY_STATE:
            if (wParam == 1) recoverOrder_->EnableAndRepaint(true);
            gatewayUp_ = wParam == 1;
            hub_.onGatewayState(gatewayUp_, wParam == 0 && lParam != 0);
            if (!gatewayUp_)
                gatewayHold_.OnLinkLost(::vexa::platform::CurrentClock().SteadyMilliseconds());
            UpdateLights();
            // The trader must know that he can no longer trade; told once, after this event, by
            // the link's box at once when it is open.
            if (wParam == 0 && lParam != 0) {
                sessionEndPending_ = true;
                ActOnLinkBox(linkBox_.OnSessionEnded());
                QueueSessionEndTell();
            } else if (!executor_.sessionEnded()) {
                ActOnLinkBox(gatewayUp_ ? linkBox_.OnLinkUp() : linkBox_.OnLinkLost());
            }
            return 0;
        case WM_VEXA_MESSAGING_STATE:
            if (wParam != 1)
                messagingLights_.OnLinkLost(::vexa::platform::CurrentClock().SteadyMilliseconds());
            UpdateLights();
            return 0;
        case WM_VEXA_PRICE_UPDATE:
            if (wParam != 0) {
                const auto& prices = *reinterpret_cast<const PriceUpdateView*>(wParam);
                quoteSubscriptions_.DispatchChanged(prices);
                hub_.onPriceUpdate(prices);
            }
            return 0;
        case WM_VEXA_ORDER_PLACED:
            if (wParam != 0)
                hub_.onStopOrderPlaced(*reinterpret_cast<const OrderPlacedResult*>(wParam));
            return 0;
        case WM_VEXA_MAIN_ORDER_RECOVERY:
            OnOrderRecovery(wParam != 0);
            return 0;
        case WM_VEXA_STOP_ORDER_UPDATE:
            if (wParam != 0)
                hub_.onStopOrderResult(*reinterpret_cast<const StopOrderQueryResult*>(wParam));
            return 0;
        case WM_VEXA_ORDER_UPDATE:
            OnOrderUpdate(reinterpret_cast<const api::IOrderDetail*>(wParam));
            return 0;
        case WM_VEXA_ACCOUNT_CHANGED:
            OnAccountChanged(reinterpret_cast<const wchar_t*>(wParam));
            return 0;
        case WM_VEXA_SETTINGS_CHANGED:
            OnSettingsChanged(wParam);
            return 0;
        case WM_VEXA_SMS_SEND_RESULT:
            OnSmsSendResult(reinterpret_cast<const SMSSendResult*>(wParam));
            return 0;
        case WM_VEXA_MAIN_SELECT_CONTRACT: {
            const auto* code = reinterpret_cast<const wchar_t*>(wParam);
            const std::wstring text = code ? code : L"";
            quoteCode_->setText(Q(text));
            LoadContract(text);
            return 0;
        }
        case WM_VEXA_MAIN_SELECT_CONTRACT_PRICE: {
            const auto* text = reinterpret_cast<const wchar_t*>(wParam);
            ApplyPriceChoice(text ? text : L"", static_cast<int>(lParam));
            return 0;
        }
        case WM_VEXA_MAIN_ORDER_PLACED:
            if (wParam != 0)
                hub_.onOrderPlaced(*reinterpret_cast<const OrderPlacedResult*>(wParam));
            return 0;
        case WM_VEXA_MAIN_ORDER_UPDATED:
            if (lParam != 0) {
                if (wParam != 0)
                    hub_.onOrderUpdate(qmx::ZqSharedPtrT<api::IOrderDetail>(
                        reinterpret_cast<api::IOrderDetail*>(wParam)));
            } else {
                hub_.closeProgressWindow(handle);
            }
            return 0;
        case WM_VEXA_MAIN_ORDER_WITHDRAWN:
            if (wParam != 0)
                hub_.onOrderWithdrawn(*reinterpret_cast<const api::IOrderDetail*>(wParam));
            return 0;
        case WM_VEXA_MAIN_REQUEST_QUOTE: {
            const auto* code = reinterpret_cast<const wchar_t*>(wParam);
            auto agent = executor_.getAgent();
            if (code == nullptr || !agent) return 0;
            agent->requestQuote(code);
            if (auto tasks = executor_.getTaskManager()) tasks->keepAlive(code);
            return 0;
        }
        case WM_VEXA_MAIN_TOGGLE_NAVIGATOR:
            OnToggleNavigator();
            return 0;
        case WM_VEXA_DONE_WIZARD_CLOSED:
            popups.onDoneWizardClosed(handle);
            return 0;
        case WM_VEXA_OCO_WIZARD_CLOSED:
            popups.onOCOWizardClosed(handle);
            return 0;
        case WM_VEXA_DONE_POSITION_CLOSED:
            popups.onDonePositionClosed(handle);
            return 0;
        case WM_VEXA_CONTRACT_INFO_CLOSED:
            popups.onContractInfoClosed(handle);
            return 0;
        case WM_VEXA_WATCHDOG_CLOSED:
            popups.onWatchDogClosed(handle);
            return 0;
        case WM_VEXA_ACCUM_TRADE_CLOSED:
            popups.onAccumTradeClosed(handle);
            return 0;
        case WM_VEXA_FAST_TRADE_CLOSED:
            popups.onFastTradeClosed(handle);
            return 0;
        case WM_VEXA_QUICK_TRADE_CLOSED:
            popups.onQuickTradeClosed(handle);
            return 0;
        case WM_VEXA_USER_ACTIVE_PROMPT:
        case WM_VEXA_USER_BLOCK:
            controller_.handleIdleMessage(message, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

void CVEXAView::OnSmsSendResult(const SMSSendResult* result) {
    if (result == nullptr) return;
    qmx::ZqSharedPtrT<api::IOrderDetail> order;
    result->getOrder(std::addressof(order));
    controller_.popups().routeSmsResult(order, ApiText(result->getText()), result->getSuccess());
}

void CVEXAView::OnOrderUpdate(const api::IOrderDetail* order) {
    if (order == nullptr) return;
    const auto local = order->getIsLocal();
    const auto marked =
        marks_.OnOrderUpdate(local.HasValue() && local.value, ApiText(order->getStatus()),
                             ApiText(order->getOrderNumber()), mainTabs_->currentIndex(),
                             orderPanelTabs_->currentIndex());
    if (!marked) return;
    if (marked->mainTabs)
        mainTabs_->setMark(marks_.mainTabMark(), kMainTabMarkColour);
    else
        orderPanelTabs_->setMark(marks_.orderPanelMark(), kOrderPanelMarkColour);
}

void CVEXAView::OnMainTabSelected(int index) {
    MakeRemainingPages();
    ShowTabPage(pageList_, executor_.windows(), index);
    if (marks_.OnMainTabSelected(index)) mainTabs_->setMark(-1, kMainTabMarkColour);
}

void CVEXAView::OnPanelSelected(int index) {
    ShowTabPage(panelList_, executor_.windows(), index);
    marks_.OnPanelSelected(index);
    orderPanelTabs_->setMark(-1, kOrderPanelMarkColour);
}

void CVEXAView::OnAccountChanged(const wchar_t* account) {
    const std::wstring text = account ? account : L"";
    if (account_->currentText().toStdWString() == text) return;
    {
        const QSignalBlocker block(account_);
        account_->setEditText(Q(text));
    }
    qmx::ZqSharedPtrT<api::IAccount> found;
    if (auto agent = executor_.getAgent()) agent->getAccount(text.c_str(), std::addressof(found));
    ShowAccountInfo(found);
}

void CVEXAView::OnSettingsChanged(WParam kind) {
    UserSettings& settings = controller_.getUserSettings();
    if (kind == kSettingsChangedOrderEntry) {
        markup_->setChecked(settings.getEnableMarkupPoint());
        markupPoints_->setText(QString::number(settings.getMarkupPoint()));
    } else if (kind == kSettingsChangedAccounts) {
        const QSignalBlocker block(account_);
        FillAccountCombo(entry_->account, controller_.getAccountQuickSearchTable());
    }
}

// A pick from the account box's list, or Enter in it: the account (a nick name replaced by its
// id) is broadcast, then shown.
void CVEXAView::SelectAccountFromCombo() {
    qmx::ZqSharedPtrT<api::IAccount> found;
    auto agent = executor_.getAgent();
    {
        // The helper writes the resolved id into the box; that is no typing.
        const QSignalBlocker block(account_);
        ::dorvane::vexa::frontend::SelectAccountFromCombo(entry_->account,
                                                          controller_.getAccountQuickSearchTable(),
                                                          &executor_, agent.Get(), found, true);
    }
    ShowAccountInfo(found);
}

void CVEXAView::ShowAccountInfo(const qmx::ZqSharedPtrT<api::IAccount>& account) {
    std::wstring text;
    std::optional<std::wstring> foreignState;
    bool isLocal = true;
    if (account) {
        text = AccountInfoText(ApiText(account->getAeCode()), ApiText(account->getClientName()));
        const auto local = account->isLocal();
        isLocal = local.HasValue() && local.value != 0;
        const auto type = account->getForeignType();
        if (type.HasValue()) foreignState = type.value ? type.value : L"";
    }
    accountLabelState_ = AccountLabelState(static_cast<bool>(account), isLocal, foreignState);
    QPalette palette = accountLabel_->palette();
    if (const auto colour = AccountLabelColour(accountLabelState_))
        palette.setColor(QPalette::Window, ToQColor(*colour));
    else
        palette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
    accountLabel_->setPalette(palette);
    accountName_->setText(Q(text));
}

void CVEXAView::ClearQuoteLists() {
    infoList_->ClearRowText(0, 0, kInfoListColumns - 1);
    depthList_->ClearRowText(0, 0, kDepthListColumns - 1);
    depthList_->ClearRowText(1, 0, kDepthListColumns - 1);
}

void CVEXAView::LoadContract(const std::wstring& code) {
    contractName_->clear();
    ClearQuoteLists();
    quoteSubscriptions_.Clear();
    controller_.setCurrentContract(L"");
    executor_.windows().sendMessage(marketDataPage_, WM_VEXA_TENDENCY_BAR_RESET, 0, 0);
    const OrderEntryFields fields = entry_->fields();
    ResetOrderEntryFields(fields);
    quoteContract_ = nullptr;

    auto agent = executor_.getAgent();
    const QuoteContractLoad load = ResolveQuoteContract(agent.Get(), code);
    if (load.showNotTradable) ShowInfoDialog(LoadLocalizedString(kTextNotTradable));
    if (!load.contract) return;
    quoteContract_ = load.contract;

    if (load.miniIndex != miniIndexColumns_) {
        miniIndexColumns_ = load.miniIndex;
        depthList_->SetColumnCaption(4, ContractDepthColumnCaption(4, load.miniIndex));
        depthList_->SetColumnCaption(5, ContractDepthColumnCaption(5, load.miniIndex));
        hub_.setMarkColumns(load.miniIndex);
    }
    hub_.setUseOwnFont(load.ownDepthFont);
    if (load.subscribe) {
        // The subscription queues the record the agent holds, then each change, in order: the
        // lists take prices from that queue alone. A record read here directly could be newer
        // than the snapshot still queued, which would then paint over it.
        quoteSubscriptions_.Add(code, 0);
        agent->subscribeContract(code.c_str(), L"TOP", 0);
    }
    contractName_->setText(Q(load.name));

    LoadContractIntoOrderEntry(agent.Get(), controller_.getUserSettings(), quoteContract_,
                               orderTypes_, fields);
    controller_.setCurrentContract(code);
    controller_.setContractOnTickets(code);
    MakeRemainingPages();
    BroadcastContractToPages(pageList_, executor_.windows(), code);
}

void CVEXAView::OnQuotePrice(unsigned, const std::wstring&,
                             const PriceSubscriptionSet::Price& price) {
    if (!price) return;
    ShowPriceDetailInLists(*infoList_, *depthList_, *price);
    ++quotePaints_;
    if (controller_.getUserSettings().getEnableTendencyBar() && marketDataPage_ != kNoWindow)
        executor_.windows().sendMessage(marketDataPage_, WM_VEXA_TENDENCY_BAR_UPDATE,
                                        reinterpret_cast<WParam>(price.get()), 0);
}

// BUY and SELL follow whether the user may trade the typed contract; a code too short to be
// checked leaves them usable, and the order's own check then speaks.
void CVEXAView::OnOrderCodeChanged() {
    ExecutorAgentSource source(executor_);
    const ControllerAppContext context(controller_);
    const LineEditText edit(*orderCode_);
    const bool tradable = ResolveContractCode(context, source, edit);
    buy_->EnableAndRepaint(tradable);
    sell_->EnableAndRepaint(tradable);
    if (!tradable) return;
    std::shared_ptr<const ContractView> found;
    if (!ResolveContractForControl(source, edit, found) || !found) return;
    // The held contract is the agent's own object, as the price steps and picked prices read it.
    qmx::ZqSharedPtrT<api::IContract> contract;
    auto agent = executor_.getAgent();
    if (agent && agent->getContract(found->getCode().c_str(), std::addressof(contract)) == 0 &&
        contract)
        orderContract_ = contract;
}

void CVEXAView::ApplyPriceChoice(const std::wstring& text, int choice) {
    if (!AcceptsPickedPrice(quoteContract_, orderContract_)) return;
    auto agent = executor_.getAgent();
    price_->setText(
        Q(PriceChoiceText(agent.Get(), text, choice, auctionOrder_->isChecked(),
                          markup_->isChecked(), controller_.getUserSettings().getMarkupPoint())));
    controller_.setPriceOnTickets(ParseOptionalDouble(price_->text().toStdWString()));
}

int CVEXAView::OnPlaceOrder(int side) {
    if (RefuseUntradableContract()) return kOrderNotSent;
    const TicketWidgets widgets{
        *account_,      *orderType_, *orderCode_,
        *price_,        *quantity_,  limitPrice_->isHidden() ? nullptr : limitPrice_,
        *auctionOrder_, *tPlusOne_,  advisory_};
    return PlaceTicketOrder(nullptr, side, widgets, orderTypes_);
}

// A code too short for the check made while typing can still name a contract the user may
// not trade: such a click is told and the buttons go grey until the code changes.
bool CVEXAView::RefuseUntradableContract() {
    OrderActionHelper* helper = OrderActionHelper::Instance();
    if (helper == nullptr ||
        !helper->TellMissingTradingRight(api::TrimText(orderCode_->text().toStdWString())))
        return false;
    buy_->EnableAndRepaint(false);
    sell_->EnableAndRepaint(false);
    return true;
}

void CVEXAView::OnOrderTicket() {
    std::shared_ptr<IOrderPlaceFrm> ticket;
    if (controller_.popups().showOrderPlaceFrm(ticket) && ticket) ticket->ShowWindow(kSwShowNormal);
}

void CVEXAView::OnContractSearch() {
    SearchDialogs* dialogs = controller_.getSearchDialogs();
    std::shared_ptr<const ContractView> chosen;
    if (dialogs == nullptr || !dialogs->RunContractSearch(true, chosen) || !chosen) return;
    const std::wstring code = chosen->getCode();
    quoteCode_->setText(Q(code));
    LoadContract(code);
}

void CVEXAView::OnAccountSearch() {
    SearchDialogs* dialogs = controller_.getSearchDialogs();
    std::shared_ptr<const AccountView> chosen;
    if (dialogs == nullptr || !dialogs->RunAccountSearch(chosen) || !chosen) return;
    executor_.broadcastAccountChanged(chosen->getId().value_or(L""));
}

void CVEXAView::OnServerClock() {
    serverClock_.OnServerTimeButton();
}

void CVEXAView::OnToggleNavigator() {
    ShowNavigatorPicture(hub_.toggleNavigator());
}

void CVEXAView::ShowNavigatorPicture(int bitmap) {
    quickOpen_->setProperty("picture", bitmap);
    const QPixmap picture = NavigatorPicture(bitmap);
    quickOpen_->setIconSize(picture.size());
    quickOpen_->setIcon(QIcon(picture));
}

void CVEXAView::OnQuoteRequest() {
    const std::wstring code = quoteCode_->text().toStdWString();
    auto agent = executor_.getAgent();
    std::uint8_t first = 0, second = 0, type = 0;
    if (!agent || agent->getContractFlags(code.c_str(), &first, &second, &type) != 0 ||
        second == 0) {
        price_->clear();
        ShowInfoDialog(LoadLocalizedString(kTextNotTradable));
        return;
    }
    executor_.notifyMainRequestQuote(code);
}

void CVEXAView::OnRecoverOrder() {
    // Nothing can reach the gateway: the link is tried again at once, once a pause of its
    // back-off, and its return brings the recovery.
    const auto linkUp = [this] {
        if (gatewayUp_) return true;
        auto agent = executor_.getAgent();
        ShowMessage(ReconnectNowText(agent ? agent->reconnectNow() : api::kErrNotReady));
        return false;
    };
    if (!linkUp()) return;
    {
        // Held by the lock, asked again only while the link is up.
        const window_kit::AskAgainOnlyIf stillUp(linkUp);
        if (!ShowConfirmDialog(LoadLocalizedString(kTextAreYouSure))) return;
    }
    auto agent = executor_.getAgent();
    if (!agent) return;
    recovery_.OnUserRequest();
    recoverOrder_->EnableAndRepaint(false);
    // A recovery already waiting for the gateway answers this request as well.
    if (agent->recoverOrders(true) != 0) OnOrderRecovery(false);
}

void CVEXAView::OnOrderRecovery(bool answered) {
    hub_.onOrderRecovery(answered);
    if (answered) {
        // The books came: a "could not be recovered" box still queued is stale, and one open is
        // closed.
        ++recoveriesAnswered_;
        CloseBoxSaying(LoadLocalizedString(kTextOrdersNotRecovered));
    }
    recoverOrder_->EnableAndRepaint(true);
    // The gateway answers: an outage is over, and a fill that came back with the books shows in
    // the positions and balances the windows ask for again.
    ActOnLinkBox(linkBox_.OnRecovery(answered));
    if (answered) executor_.broadcastOrdersRecovered();
    const bool user = recovery_.userWaiting();
    const auto tell =
        recovery_.OnOutcome(answered, ::vexa::platform::CurrentClock().SteadyMilliseconds(),
                            !gatewayUp_, hub_.anyUnknown());
    if (tell == OrderRecoveryWatch::Tell::kNothing) return;
    if (tell == OrderRecoveryWatch::Tell::kNotRecovered && !user) {
        // A recovery of the program's own that failed as the link went: when its turn comes, a
        // link down is the link's box's to tell (its return brings a recovery), and a stale box
        // would hold back what comes after it, the session's end among them.
        RunBoxLater([view = QPointer<CVEXAView>(this), answered = recoveriesAnswered_] {
            if (view && view->gatewayUp_ && view->recoveriesAnswered_ == answered)
                ShowMessage(LoadLocalizedString(kTextOrdersNotRecovered));
        });
        return;
    }
    // Told after the event, so that the notification thread does not wait on the box.
    const int text = tell == OrderRecoveryWatch::Tell::kRecovered  ? kTextRecoverOrderOk
                     : tell == OrderRecoveryWatch::Tell::kLinkDown ? kTextGatewayLinkDown
                                                                   : kTextOrdersNotRecovered;
    if (text == kTextRecoverOrderOk)
        ShowConfirmDialogLater(LoadLocalizedString(text), {});
    else
        ShowMessageLater(LoadLocalizedString(text));
}

void CVEXAView::CloseBoxSaying(const std::wstring& text) {
    const QString wanted = QString::fromStdWString(text);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(top);
        if (box == nullptr || !box->isVisible()) continue;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() != wanted) continue;
            box->reject();
            break;
        }
    }
}

void CVEXAView::UpdateLights() {
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    const bool up =
        messagingLights_.Up(executor_.messagingState(), now, executor_.messagingStarted());
    SetLight(kCtlPriceLight, up);
    SetLight(kCtlOrderLight, up);
    SetLight(kCtlGatewayLight, gatewayUp_ && gatewayHold_.HeldForMs(now) == 0);
    // Green again as soon as a held red ends, not at the next one-second tick.
    std::uint64_t held = messagingLights_.HeldForMs(now);
    if (const std::uint64_t gateway = gatewayHold_.HeldForMs(now); gateway != 0)
        held = held == 0 ? gateway : std::min(held, gateway);
    if (held != 0) redHold_.start(static_cast<int>(held), this);
}

void CVEXAView::ActOnLinkBox(GatewayLinkBox::Act act) {
    if (act == GatewayLinkBox::Act::kQueue) QueueLinkBox();
    if (act == GatewayLinkBox::Act::kRetext) RetextLinkBox();
}

std::wstring CVEXAView::LinkBoxWords(GatewayLinkBox::Text text) const {
    return GatewayLinkBoxText(text, executor_.reloginRefusal());
}

namespace {

// What the link's box says, on the debug output too: a run of the program can follow it.
void TraceLinkBox(const std::wstring& words) {
    std::wstring line = words;
    std::replace(line.begin(), line.end(), L'\n', L' ');
    DebugPrintfW(L"VEXA: the link's box says: %ls\n", line.c_str());
}

}  // namespace

void CVEXAView::QueueLinkBox() {
    // Worded when it opens, and again whenever the link changes while it is open.
    RunBoxLater([view = QPointer<CVEXAView>(this)] {
        if (!view) return;
        const std::wstring words = view->LinkBoxWords(view->linkBox_.OnBoxOpened());
        view->linkBoxShown_ = Q(words);
        TraceLinkBox(words);
        ShowMessage(words);
        if (!view) return;
        view->linkBox_.OnBoxAnswered();
        // The program closes after this answer: nothing tells the end again.
        if (view->linkBox_.sessionEndTold()) view->executor_.setSessionEndTold();
    });
}

void CVEXAView::RetextLinkBox() {
    // The box stays for the trader's answer; only its words change.
    const QString words = Q(LinkBoxWords(linkBox_.text()));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->text() == linkBoxShown_) {
            box->setText(words);
            break;
        }
    }
    linkBoxShown_ = words;
    TraceLinkBox(words.toStdWString());
}

void CVEXAView::QueueSessionEndTell() {
    if (sessionEndQueued_) return;
    sessionEndQueued_ = true;
    RunBoxLater([view = QPointer<CVEXAView>(this)] {
        if (!view) return;
        view->sessionEndQueued_ = false;
        view->TellSessionEnded();
    });
}

void CVEXAView::TellSessionEnded() {
    // Not while a modal window is open: the program ends after the word, and the window whose
    // loop is running would end beneath it. An order confirmation's OK tells it itself.
    // The link's box, waiting or open, tells it; the end goes on after its answer.
    if (!sessionEndPending_ || QApplication::activeModalWidget() != nullptr ||
        linkBox_.tellsSessionEnd())
        return;
    sessionEndPending_ = false;
    if (!executor_.sessionEndTold()) {
        executor_.setSessionEndTold();
        ShowMessage(SessionEndText(executor_.reloginRefusal()));
    }
    // Nothing can be sent or recovered any more: the program ends as every exit does, without
    // the exit question.
    controller_.closeMainFrame();
}

void CVEXAView::OnOneSecond() {
    controller_.validateUserActiveTime();
    if (auto tasks = executor_.getTaskManager()) tasks->tick();
    UpdateLights();
    if (recovery_.RetryDue(::vexa::platform::CurrentClock().SteadyMilliseconds()))
        if (auto agent = executor_.getAgent()) agent->recoverOrders(true);
    // Boxes go out after this tick, which would not come again while one is open, and after
    // those already queued.
    if (sessionEndPending_) QueueSessionEndTell();
    // A settings file refused later in the session (a save reads its file first) is named too.
    std::vector<std::string> refused = ::vexa::platform::TakeRefusedSettingsFiles();
    if (!refused.empty())
        QTimer::singleShot(0, this, [refused] { TellSettingsFilesNotRead(refused); });
}

void CVEXAView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        OnOneSecond();
    } else if (event->timerId() == redHold_.timerId()) {
        redHold_.stop();
        UpdateLights();
    } else {
        QWidget::timerEvent(event);
    }
}

// Enter runs the field's action and is eaten everywhere (no default button fires); Escape is
// eaten; the wheel steps the price and quantity fields when the setting asks for it.
bool CVEXAView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == quoteCode_)
                LoadContract(quoteCode_->text().toStdWString());
            else if (watched == orderCode_)
                OnOrderCodeChanged();
            else if (watched == account_ || watched == account_->lineEdit())
                SelectAccountFromCombo();
            return true;
        }
        if (key->key() == Qt::Key_Escape) return true;
    } else if (event->type() == QEvent::Wheel && controller_.getUserSettings().getMouseWheel()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const bool up = wheel->angleDelta().y() > 0;
        if (watched == price_ || watched == limitPrice_) {
            window_kit::LineEditField field(*static_cast<QLineEdit*>(watched));
            std::shared_ptr<const ContractView> contract;
            if (orderContract_) contract = std::make_shared<ApiContractView>(orderContract_);
            StepPriceEdit(field, contract.get(), up);
        } else if (watched == quantity_) {
            window_kit::LineEditField field(*quantity_);
            StepQuantityEdit(field, up);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace dorvane::vexa::frontend
