/*
 * Builds the page that shows the function keys' states above two rule lists, and passes the user's
 * clicks on to the model. Data flows one way: the model reports a change through its two
 * callbacks, the page sets the row count or labels, and the lists fetch their cell text from the
 * model through the handlers. CreatePage has to run before any of the button handlers, because it
 * makes the lists they read.
 */
#include "gui/settings/UserFunctionKeyPage.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/controls/QtDrawing.h"
#include "gui/settings/LocalFunctionKeySettingsFrm.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;

namespace {
constexpr int kCtlSetFunctionKey = 1294;
constexpr int kCtlRemoveAuto = 1364;
constexpr int kCtlRemoveOCO = 1365;
constexpr int kListWidth = 660;
constexpr int kDoubleBufferAndInfoTips = 0x10400;

// The colour is applied only to the two list titles; the page title keeps the default one.
QLabel* Title(int controlId, int textId, int pixelHeight, QWidget* parent, bool coloured) {
    auto* label = Named(new QLabel(Text(textId), parent), controlId);
    QFont font("Arial");
    font.setPixelSize(pixelHeight);
    label->setFont(font);
    if (coloured) window_kit::PaintText(*label, kRuleTitleColor);
    return label;
}
}  // namespace

// The key window gets no Qt parent, so frm_ alone owns it and it ends with the page.
UserFunctionKeyPage::UserFunctionKeyPage(SettingsContext& context, EventBridge& bridge,
                                         const UIMetrics& metrics, QWidget* parent)
    : QWidget(parent),
      metrics_(metrics),
      model_(context, bridge),
      frm_(std::make_unique<LocalFunctionKeySettingsFrm>(context, bridge, nullptr)) {}

UserFunctionKeyPage::~UserFunctionKeyPage() {
    // As child widgets the lists would otherwise be deleted by the QWidget base, after the handler
    // members are gone. Deleting a child here also takes it off its parent, so it is not deleted
    // twice, and before CreatePage both pointers are null, which delete ignores.
    delete auto_;  // before the handlers they call go
    delete oco_;
}

CSortedListCtrl* UserFunctionKeyPage::MakeList(RuleListKind kind, int styleKind, int height) {
    DataControlCallBackHandler* handler = kind == kAutoOCOList ? &autoHandler_ : &ocoHandler_;
    auto* list = Named(new CSortedListCtrl(MakeSortedListStyle(metrics_, styleKind), handler, this),
                       kind == kAutoOCOList ? 1291 : 1290);
    list->setFixedSize(kListWidth, height);
    list->Create(kListOwnerData, kDoubleBufferAndInfoTips);
    // Each column is a multiple of this unit plus a fixed addition: at a unit of 50, a factor of 2
    // and an addition of 5 give 105 pixels.
    const int w = RuleListWidthUnit(kind, kListWidth);
    int col = 0;
    for (const RuleColumnDef& column : RuleListColumns(kind))
        list->InsertColumn(col++, RuleColumnCaption(column), kColumnLeft,
                           column.widthFactor * w + column.widthAdd);
    int index = 0;
    // A group whose textId is 0 gets an empty caption but still spans its columns.
    for (const RuleColumnGroupDef& group : RuleListGroups(kind))
        list->AddColumnGroup(index++, group.textId ? LoadLocalizedString(group.textId) : L"",
                             group.first, group.last);
    return list;
}

void UserFunctionKeyPage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);

    auto* keys = Named(new QGroupBox(Text(kTextFunctionKeySettings), this), 1355);
    auto* keyGrid = new QGridLayout(keys);
    for (std::size_t n = 0; n < FunctionKeys().size(); ++n) {
        // Keys fill the grid downwards in pairs, with the state label to the right of each
        // caption: n = 0 and 1 take column 0, rows 0 and 1, while n = 2 and 3 take column 2.
        const int column = static_cast<int>(n / 2) * 2;
        const int row = static_cast<int>(n % 2);
        keyGrid->addWidget(Named(new QLabel(Text(FunctionKeys()[n].captionTextId), keys),
                                 1356 + static_cast<int>(n)),
                           row, column);
        // states_ has four places, and the caption ids 1356 to 1359 run right up to the state ids
        // from 1360. A fifth key would need a larger array and other ids.
        states_[n] = Named(new QLabel(keys), 1360 + static_cast<int>(n));
        keyGrid->addWidget(states_[n], row, column + 1);
    }
    auto* setKeys = Named(new QPushButton(Text(kTextSetFunctionKey), this), kCtlSetFunctionKey);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(keys);
    keyRow->addWidget(setKeys, 0, Qt::AlignVCenter);

    auto* removeAuto = Named(new QPushButton(Text(kTextRemove), this), kCtlRemoveAuto);
    auto* removeOCO = Named(new QPushButton(Text(kTextRemove), this), kCtlRemoveOCO);
    auto* autoTitle = new QHBoxLayout;
    autoTitle->addWidget(Title(1292, kTextAutoOCOTitle, 16, this, true));
    autoTitle->addStretch();
    autoTitle->addWidget(removeAuto);
    auto* ocoTitle = new QHBoxLayout;
    ocoTitle->addWidget(Title(1293, kTextOCOTitle, 16, this, true));
    ocoTitle->addStretch();
    ocoTitle->addWidget(removeOCO);

    auto_ = MakeList(kAutoOCOList, 2, 130);
    oco_ = MakeList(kOCOList, 3, 180);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Title(1354, kTextFKeysTitle, 22, this, false));
    layout->addLayout(keyRow);
    layout->addLayout(autoTitle);
    layout->addWidget(auto_);
    layout->addLayout(ocoTitle);
    layout->addWidget(oco_, 1);

    ShowKeyStates();
    // The permission is asked once, so a later change does not reach the buttons.
    const bool allowed = model_.ButtonsEnabled();
    for (QPushButton* button : {setKeys, removeAuto, removeOCO}) button->setEnabled(allowed);

    frm_->CreateFrame(nullptr);
    // Taken before the model's first refresh can widen the column; read later, it could hold a
    // widened width and the column would never narrow back.
    refNoWidth_ = oco_->GetList().GetColumnWidth(0);
    // Both callbacks are set before Create so that a notice raised during it already reaches the
    // page, and they need the lists and labels made above.
    model_.onListRefreshed = [this](RuleListKind kind, int rows) {
        List(kind)->SetRowCount(rows);
        // The OCO list's first column carries each rule's state tag beside its number ("<NOT
        // protecting>"): it widens to its widest text, so that the tag is read whole, and
        // narrows back to its own width when that text goes.
        if (kind == kOCOList) oco_->GetList().FitColumnToText(0, refNoWidth_);
        // The text of a rule can change while the row count stays the same, so the visible cells
        // are repainted to fetch it again.
        List(kind)->GetList().viewport()->update();
    };
    model_.onKeyStatesChanged = [this] { ShowKeyStates(); };
    model_.Create();

    connect(setKeys, &QPushButton::clicked, this, [this] { OnSetFunctionKey(); });
    connect(removeAuto, &QPushButton::clicked, this, [this] { OnRemoveAutoOCO(); });
    connect(removeOCO, &QPushButton::clicked, this, [this] { OnRemoveOCO(); });
}

void UserFunctionKeyPage::ShowKeyStates() {
    for (std::size_t n = 0; n < states_.size(); ++n)
        states_[n]->setText(Q(model_.KeyStateText(static_cast<int>(n))));
}

void UserFunctionKeyPage::OnSetFunctionKey() {
    window_kit::ShowInFront(*frm_);
}

void UserFunctionKeyPage::OnRemoveAutoOCO() {
    model_.RemoveSelected(kAutoOCOList, auto_->GetSelectedRow());
}

void UserFunctionKeyPage::OnRemoveOCO() {
    model_.RemoveSelected(kOCOList, oco_->GetSelectedRow());
}

void UserFunctionKeyPage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Keys that the focused child leaves unhandled arrive here. Accepting Enter and Escape stops
    // them from travelling on to the parent, where a dialog would press its default button or
    // close.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace dorvane::vexa::frontend
