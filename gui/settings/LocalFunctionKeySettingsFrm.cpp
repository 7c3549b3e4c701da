/*
 * Builds the function-key settings window, a tab widget with a buy page and a sell page, and wires
 * each page's widgets to its own model. The widgets hold the values being edited: a command copies
 * them into one HotKeyPageFields snapshot, hands it to the model, and on refusal moves the focus
 * to the control the model names. Number and text edits are found by object name, which carries
 * the control id. CreateFrame() and, within it, CreatePage() must run before anything else touches
 * a page, because the widget pointers are null until then.
 */
#include "gui/settings/LocalFunctionKeySettingsFrm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "gui/common/ColumnTables.h"
#include "gui/common/WindowKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;

namespace {

// The number edits and their up-down controls.
struct StepperDef {
    int editId;
    int upDownId;
};
// stepper() uses the row it finds without testing for a miss, so an edit needs its row here before
// it can get arrows. The same table decides which edits receive the mouse-wheel filter.
constexpr StepperDef kSteppers[] = {
    {kCtlMarketPriceDiff, 1398},    {kCtlLimitPriceDiff, 1195},   {kCtlStopPriceDiff, 1198},
    {kCtlStopLimitPriceDiff, 1200}, {kCtlAutoCompareLimit, 1400}, {kCtlQuantity, 1206},
};
// The price offsets: a cleared one shows "0" at once.
constexpr int kOffsetEdits[] = {kCtlMarketPriceDiff, kCtlLimitPriceDiff, kCtlStopPriceDiff,
                                kCtlStopLimitPriceDiff, kCtlAutoCompareLimit};

// Lets FillTriggerPriceCombo() fill a Qt combo through the ComboList interface. It keeps only a
// reference, so the combo must outlive it; CreatePage() uses it as a short-lived local.
class ComboFiller : public ComboList {
public:
    explicit ComboFiller(QComboBox& combo) : combo_(combo) {}
    void insertString(int index, const std::wstring& text) override {
        combo_.insertItem(index, Q(text));
    }
    void setCurrentSelection(int index) override { combo_.setCurrentIndex(index); }

private:
    QComboBox& combo_;
};

}  // namespace

// Creates no widgets, so that the page can be constructed first and built later by CreatePage().
LocalFunctionKeySettingsDetailPage::LocalFunctionKeySettingsDetailPage(SettingsContext& context,
                                                                       EventBridge& bridge,
                                                                       bool buy, QWidget* parent)
    : QWidget(parent), context_(context), model_(context, bridge, buy) {}

LocalFunctionKeySettingsDetailPage::~LocalFunctionKeySettingsDetailPage() = default;

// The order matters: widgets first, then list contents and field values, then signal connections,
// and the model's Create() last, when everything its callbacks touch exists.
void LocalFunctionKeySettingsDetailPage::CreatePage(QWidget* parent) {
    if (parent) setParent(parent);
    const bool buy = model_.isBuy();
    // Finds a caption by control id and words it for the page's side; an id without a table entry
    // gives an empty caption.
    auto text = [buy](int controlId) {
        for (const HotKeyPageTextDef& def : HotKeyPageTexts())
            if (def.controlId == controlId) return Q(HotKeyPageText(def, buy));
        return QString();
    };
    auto label = [&](int controlId, QWidget* owner) {
        return Named(new QLabel(text(controlId), owner), controlId);
    };
    // Registers the edit in edits_, the list EditById() searches; an edit made any other way would
    // not be found by id.
    auto edit = [&](int controlId, QWidget* owner) {
        auto* e = Named(new QLineEdit(owner), controlId);
        edits_.push_back(e);
        return e;
    };
    // The box carries the up-down control's id, while its arrows report the edit's id to OnStep().
    // The click handler copies editId and up because it outlives this call.
    auto stepper = [&](int editId, QWidget* owner) {
        const StepperDef* def =
            std::find_if(std::begin(kSteppers), std::end(kSteppers),
                         [&](const StepperDef& d) { return d.editId == editId; });
        auto* box = Named(new QWidget(owner), def->upDownId);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (bool up : {true, false}) {
            auto* arrow = new QToolButton(box);
            arrow->setObjectName(up ? "up" : "down");
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            arrow->setFixedSize(16, 10);
            layout->addWidget(arrow);
            connect(arrow, &QToolButton::clicked, this, [this, editId, up] { OnStep(editId, up); });
        }
        return box;
    };

    auto* orders = Named(new QGroupBox(text(1366), this), 1366);
    auto* grid = new QGridLayout(orders);
    placeMarket_ = Named(new QCheckBox(text(kCtlPlaceMarketOrder), orders), kCtlPlaceMarketOrder);
    placeOCO_ = Named(new QCheckBox(text(kCtlPlaceOCOOrder), orders), kCtlPlaceOCOOrder);
    // The user cannot toggle this box, so ReadFields() reports whatever ShowFields() last put in
    // it.
    placeOCO_->setEnabled(false);
    grid->addWidget(placeMarket_, 0, 0);
    grid->addWidget(placeOCO_, 0, 1);
    grid->addWidget(label(1367, orders), 1, 0, 1, 5);
    marketSource_ = Named(new QComboBox(orders), kCtlMarketSource);
    // Each entry becomes one grid line: text, source combo, sign, edit and arrows in columns 0 to
    // 4. A null source leaves column 1 empty but keeps the others aligned.
    const struct {
        int textId;
        QWidget* source;
        int signId;
        int editId;
    } lines[] = {
        {1369, marketSource_, 1370, kCtlMarketPriceDiff},
        {1371, nullptr, 1383, kCtlLimitPriceDiff},
        {1373, nullptr, 1384, kCtlStopPriceDiff},
        {1374, nullptr, 1401, kCtlStopLimitPriceDiff},
    };
    // Rows 0 and 1 are taken above. The market line gets row 2, heading 1368 row 3, and the limit,
    // stop and stop-limit lines rows 4 to 6, so the separator lands on row 7.
    int row = 2;
    for (const auto& line : lines) {
        if (line.editId == kCtlLimitPriceDiff) grid->addWidget(label(1368, orders), row++, 0, 1, 5);
        grid->addWidget(label(line.textId, orders), row, 0);
        if (line.source) grid->addWidget(line.source, row, 1);
        grid->addWidget(label(line.signId, orders), row, 2);
        grid->addWidget(edit(line.editId, orders), row, 3);
        // The row advances only with the last cell, so all cells of a line share one row.
        grid->addWidget(stepper(line.editId, orders), row++, 4);
    }
    auto* dashes = new QFrame(orders);
    dashes->setFrameShape(QFrame::HLine);
    dashes->setFrameShadow(QFrame::Plain);
    grid->addWidget(dashes, row++, 0, 1, 5);
    grid->addWidget(label(1375, orders), row++, 0, 1, 5);
    autoSource_ = Named(new QComboBox(orders), kCtlAutoSource);
    grid->addWidget(label(1376, orders), row, 0);
    grid->addWidget(autoSource_, row, 1);
    grid->addWidget(label(1377, orders), row, 2);
    grid->addWidget(edit(kCtlAutoCompareLimit, orders), row, 3);
    grid->addWidget(stepper(kCtlAutoCompareLimit, orders), row++, 4);
    grid->addWidget(label(1378, orders), row++, 0, 1, 5);

    auto* common = Named(new QGroupBox(text(1379), this), 1379);
    auto* commonGrid = new QGridLayout(common);
    commonGrid->addWidget(label(1380, common), 0, 0);
    QLineEdit* contract = edit(kCtlContract, common);
    window_kit::MakeUpperCaseEdit(*contract);
    commonGrid->addWidget(contract, 0, 1);
    auto* contractSearch =
        Named(new QPushButton(text(kCtlContractSearch), common), kCtlContractSearch);
    commonGrid->addWidget(contractSearch, 0, 2);
    commonGrid->addWidget(label(1381, common), 1, 0);
    QLineEdit* quantity = edit(kCtlQuantity, common);
    window_kit::MakeDigitsOnlyEdit(*quantity);
    commonGrid->addWidget(quantity, 1, 1);
    commonGrid->addWidget(stepper(kCtlQuantity, common), 1, 2);
    commonGrid->addWidget(label(1382, common), 2, 0);
    account_ = Named(new QComboBox(common), kCtlAccount);
    window_kit::MakeAccountCombo(*account_, {.sorted = true, .upperCase = true});
    commonGrid->addWidget(account_, 2, 1);
    auto* accountSearch =
        Named(new QPushButton(text(kCtlAccountSearch), common), kCtlAccountSearch);
    commonGrid->addWidget(accountSearch, 2, 2);
    tPlus1_ = Named(new QCheckBox("T+1", common), kCtlTPlus1);
    commonGrid->addWidget(tPlus1_, 3, 0);
    auto* setAll = Named(new QPushButton(text(kCtlSetAllKeys), common), kCtlSetAllKeys);
    auto* addAuto = Named(new QPushButton(text(kCtlAddAutoOCO), common), kCtlAddAutoOCO);
    addAuto->setEnabled(false);
    // A push button inside a dialog is auto-default unless told otherwise, and Enter would then
    // click the focused one.
    for (QPushButton* button : {contractSearch, accountSearch, setAll, addAuto})
        button->setAutoDefault(false);
    commonGrid->addWidget(setAll, 4, 0, 1, 3);
    commonGrid->addWidget(addAuto, 5, 0, 1, 3);
    // The empty row 6 takes the spare height and keeps the controls together at the top.
    commonGrid->setRowStretch(6, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(orders, 3);
    layout->addWidget(common, 2);

    ComboFiller marketFiller(*marketSource_);
    FillTriggerPriceCombo(marketFiller);
    ComboFiller autoFiller(*autoSource_);
    FillTriggerPriceCombo(autoFiller);
    FillAccountCombo();
    // Runs after the combos are filled, since an index cannot be selected in an empty list, and
    // before the connections below, so loading values does not set off the edit handlers.
    ShowFields(model_.ShowRule());

    for (int id : kOffsetEdits) {
        QLineEdit* e = EditById(id);
        // setText() fires this handler again with "0", which is no longer blank, so the nesting
        // ends there.
        connect(e, &QLineEdit::textChanged, this, [e](const QString& now) {
            if (HotKeyPageModel::BlankBecomesZero(now.toStdWString())) e->setText("0");
        });
    }
    for (const StepperDef& def : kSteppers) EditById(def.editId)->installEventFilter(this);
    // Keys typed go to the box (its edit's focus proxy), which passes them to the edit without
    // the edit's filters; a key sent to the edit itself reaches only those.
    account_->installEventFilter(this);
    account_->lineEdit()->installEventFilter(this);
    // Qt emits activated only for a choice made by the user, so refilling the list or setting its
    // text from code does not start an account check.
    connect(account_, &QComboBox::activated, this, [this] { OnCheckAccount(); });
    connect(setAll, &QPushButton::clicked, this, [this] { OnSetAllKeys(); });
    connect(addAuto, &QPushButton::clicked, this, [this] { OnAddAutomaticOCO(); });
    connect(contractSearch, &QPushButton::clicked, this, [this] { OnSearchContract(); });
    connect(accountSearch, &QPushButton::clicked, this, [this] { OnSearchAccount(); });
    // Set before Create(), so that an account change reported from then on already finds its
    // handler.
    model_.onAccountsChanged = [this] { FillAccountCombo(); };
    model_.Create();
}

// Returns null for an id that edit() did not create, including kCtlAccount, which is a combo.
// ReadFields() and ShowFields() skip the null test because CreatePage() makes every edit they ask
// for.
QLineEdit* LocalFunctionKeySettingsDetailPage::EditById(int controlId) const {
    for (QLineEdit* edit : edits_)
        if (edit->objectName() == IdName(controlId)) return edit;
    return nullptr;
}

// Takes the texts raw, without parsing or checking; judging them is left to the model. A combo
// with no selection yields index -1.
HotKeyPageFields LocalFunctionKeySettingsDetailPage::ReadFields() const {
    HotKeyPageFields fields;
    fields.placeMarketOrder = placeMarket_->isChecked();
    fields.placeOCOOrder = placeOCO_->isChecked();
    fields.tPlus1 = tPlus1_->isChecked();
    fields.marketSourceIndex = marketSource_->currentIndex();
    fields.autoSourceIndex = autoSource_->currentIndex();
    auto read = [this](int id) { return EditById(id)->text().toStdWString(); };
    fields.marketPriceDiff = read(kCtlMarketPriceDiff);
    fields.limitPriceDiff = read(kCtlLimitPriceDiff);
    fields.stopPriceDiff = read(kCtlStopPriceDiff);
    fields.stopLimitPriceDiff = read(kCtlStopLimitPriceDiff);
    fields.autoCompareLimit = read(kCtlAutoCompareLimit);
    fields.contract = read(kCtlContract);
    fields.quantity = read(kCtlQuantity);
    fields.account = account_->currentText().toStdWString();
    return fields;
}

// The account is set as edit text rather than by index, so an id absent from the list can still be
// shown.
void LocalFunctionKeySettingsDetailPage::ShowFields(const HotKeyPageFields& fields) {
    placeMarket_->setChecked(fields.placeMarketOrder);
    placeOCO_->setChecked(fields.placeOCOOrder);
    tPlus1_->setChecked(fields.tPlus1);
    marketSource_->setCurrentIndex(fields.marketSourceIndex);
    autoSource_->setCurrentIndex(fields.autoSourceIndex);
    EditById(kCtlMarketPriceDiff)->setText(Q(fields.marketPriceDiff));
    EditById(kCtlLimitPriceDiff)->setText(Q(fields.limitPriceDiff));
    EditById(kCtlStopPriceDiff)->setText(Q(fields.stopPriceDiff));
    EditById(kCtlStopLimitPriceDiff)->setText(Q(fields.stopLimitPriceDiff));
    EditById(kCtlAutoCompareLimit)->setText(Q(fields.autoCompareLimit));
    EditById(kCtlContract)->setText(Q(fields.contract));
    EditById(kCtlQuantity)->setText(Q(fields.quantity));
    account_->setEditText(Q(fields.account));
}

// Rebuilds the whole list from the context's current table, both at creation and whenever the
// model reports changed accounts.
void LocalFunctionKeySettingsDetailPage::FillAccountCombo() {
    QStringList ids;
    for (const std::wstring& id : AccountComboItems(context_.getAccountQuickSearchTable()))
        ids << Q(id);
    window_kit::RefillCombo(*account_, ids);
}

// The account is tested first because its combo is not in edits_; an id that matches no control is
// ignored.
void LocalFunctionKeySettingsDetailPage::FocusControl(int controlId) {
    if (controlId == kCtlAccount) {
        account_->setFocus();
    } else if (QLineEdit* edit = EditById(controlId)) {
        edit->setFocus();
    }
}

// The model sets focus only when one control is to blame. If it refuses and names kCtlQuantity,
// the caret goes to the quantity edit; if focus stays 0, the focus is left where it was.
void LocalFunctionKeySettingsDetailPage::OnSetAllKeys() {
    int focus = 0;
    if (!model_.SetAllKeys(ReadFields(), focus) && focus != 0) FocusControl(focus);
}

void LocalFunctionKeySettingsDetailPage::OnAddAutomaticOCO() {
    int focus = 0;
    if (!model_.AddAutomaticOCO(ReadFields(), focus) && focus != 0) FocusControl(focus);
}

// The model's answer replaces the text even when it is empty, unlike the two searches below.
void LocalFunctionKeySettingsDetailPage::OnCheckAccount() {
    const std::wstring id = model_.CheckAccount(account_->currentText().toStdWString());
    account_->setEditText(Q(id));
}

// An empty result leaves the typed contract as it was.
void LocalFunctionKeySettingsDetailPage::OnSearchContract() {
    const std::wstring code = model_.SearchContract();
    if (!code.empty()) EditById(kCtlContract)->setText(Q(code));
}

void LocalFunctionKeySettingsDetailPage::OnSearchAccount() {
    const std::wstring id = model_.SearchAccount();
    if (!id.empty()) account_->setEditText(Q(id));
}

// The model reads and writes the edit through LineEditField, and gets the contract as typed at
// this moment, not a stored one.
void LocalFunctionKeySettingsDetailPage::OnStep(int editId, bool up) {
    if (QLineEdit* edit = EditById(editId)) {
        LineEditField field(*edit);
        model_.StepEdit(editId, field, up, EditById(kCtlContract)->text().toStdWString());
    }
}

// Enter in the account box runs the check and is consumed. A wheel turn steps the edit but is
// still passed on to the base class.
bool LocalFunctionKeySettingsDetailPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == account_ || watched == account_->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnCheckAccount();
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && model_.MouseWheelEnabled()) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // A turn away from the user gives a positive delta, such as 120, and steps up; -120
            // steps down.
            const bool up = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0;
            LineEditField field(*edit);
            // The object name is the control id written as a number, so renaming an edit would
            // break this lookup as well as EditById().
            model_.WheelEdit(edit->objectName().toInt(), field, up,
                             EditById(kCtlContract)->text().toStdWString());
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An unaccepted key would travel on to the enclosing dialog, which has its own handling for Enter
// and Escape.
void LocalFunctionKeySettingsDetailPage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();  // the page never closes
        return;
    }
    QWidget::keyPressEvent(event);
}

LocalFunctionKeySettingsFrm::LocalFunctionKeySettingsFrm(SettingsContext& context,
                                                         EventBridge& bridge, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags), context_(context), bridge_(bridge) {}

// Detaching matters when someone still holds a page obtained from Pages(): it then survives this
// window instead of being deleted with the widget tree.
LocalFunctionKeySettingsFrm::~LocalFunctionKeySettingsFrm() {
    // The vector owns the pages: take them out of the widget tree before it is deleted.
    for (const auto& page : pages_) page->setParent(nullptr);
    pages_.clear();
}

// tabs_ doubles as the "already built" mark, so a second call changes nothing, not even the
// parent.
void LocalFunctionKeySettingsFrm::CreateFrame(QWidget* parent) {
    if (tabs_) return;
    // The flags are passed again because setParent() with a parent alone would turn the dialog
    // into an embedded child widget.
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    setWindowTitle(Text(kTextFunctionKeyWindow));
    tabs_ = Named(new QTabWidget(this), 1134);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(tabs_);
    for (bool buy : {true, false}) {
        auto page = std::make_shared<LocalFunctionKeySettingsDetailPage>(context_, bridge_, buy);
        page->CreatePage(nullptr);
        // addTab() makes the page a child of the tab widget although pages_ shares its ownership.
        // Buy is added first, so tab 0 and pages_[0] are the same page.
        tabs_->addTab(page.get(), Text(buy ? kTextBuy : kTextSell));
        pages_.push_back(std::move(page));
    }
    tabs_->setCurrentIndex(0);
}

void LocalFunctionKeySettingsFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape neither closes nor hides the window
        return;
    }
    QDialog::keyPressEvent(event);
}

// Ignoring the event cancels the close, so the window, the typed values and both models stay alive
// and it can be shown again.
void LocalFunctionKeySettingsFrm::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
}

}  // namespace dorvane::vexa::frontend
