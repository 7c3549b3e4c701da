/*
 * Connects the controls of the per-contract OCO dialog to an OCOSettingEditor, which holds the
 * entries and applies the rules. The handlers for contract changes, saving and removing follow one
 * path: ReadFields copies the controls into an OCOSettingFields, the editor judges or changes it,
 * and ShowFields writes a changed result back. Cell texts are fetched through desc_ from the
 * editor, so a handler that changes entries must also set the row count and repaint the list.
 * CreateFrame has to run before those handlers, because the controls and the editor are null until
 * then.
 */
#include "gui/settings/LocalOCOSettingFrm.h"

#include <QKeyEvent>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/settings/SettingsContext.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;

namespace {
constexpr int kListKind = 10;
constexpr int kCtlList = 1413;
constexpr int kCtlContractCombo = 1411;
constexpr int kCtlTriggerMarkup = 1412;
constexpr int kCtlMarkupBy = 1196;
constexpr int kCtlEnableMarkup = 1406;
constexpr int kCtlAutoOCO = 1246;
constexpr int kCtlAddSave = 1407;
constexpr int kCtlRemove = 1408;
constexpr int kCtlOk = 1409;
constexpr int kListWidth = 684;  // 456 dialog units

QLineEdit* DigitsEdit(int controlId, QWidget* parent) {
    auto* edit = Named(new QLineEdit(parent), controlId);
    window_kit::MakeDigitsOnlyEdit(*edit);
    return edit;
}
}  // namespace

LocalOCOSettingFrm::LocalOCOSettingFrm(SettingsContext& context, EventBridge&,
                                       const UIMetrics& metrics, QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags), context_(context), metrics_(metrics) {}

// As a child widget the list would be deleted in the base class destructor, when desc_ and editor_
// are already destroyed. It is null if CreateFrame never ran, which delete accepts.
LocalOCOSettingFrm::~LocalOCOSettingFrm() {
    delete list_;  // before the handler it calls goes
}

void LocalOCOSettingFrm::ListCtrlDesc::OnGetDispInfo(int row, int col, std::wstring& text) {
    // The list exists before editor_ does, so a cell asked for during CreateFrame leaves text as
    // it was.
    if (owner.editor_) text = owner.editor_->CellText(row, col);
}

void LocalOCOSettingFrm::CreateFrame() {
    // A second call does nothing, so the entries are copied once and the editor's state outlives
    // hiding the window.
    if (list_) return;
    setWindowTitle(Text(kTextOCOSettingTitle));

    list_ = Named(new CListCtrlEx(MakeListStyle(metrics_, kListKind), &desc_, this), kCtlList);
    list_->setFixedSize(kListWidth, 142);

    auto* global = Named(new QGroupBox(Text(5681), this), 1401);
    auto* globalLayout = new QHBoxLayout(global);
    globalLayout->addWidget(Named(new QLabel(Text(5682), global), 1402));
    // Display only: disabled and not kept in a member, so ReadFields does not pick it up.
    auto* ratio = Named(new QLineEdit("1", global), 1410);
    ratio->setEnabled(false);
    globalLayout->addWidget(ratio);
    globalLayout->addWidget(new QLabel("%", global));

    auto* individual = Named(new QGroupBox(Text(5683), this), 1403);
    auto* grid = new QGridLayout(individual);
    grid->addWidget(Named(new QLabel(Text(5684), individual), 1404), 0, 0);
    contract_ = Named(new QComboBox(individual), kCtlContractCombo);
    for (const wchar_t* code : kOCOSettingCodes) contract_->addItem(Q(code));
    // A combo box selects its first item when it is added; -1 undoes that, so Add/Save asks for a
    // contract until the user picks one.
    contract_->setCurrentIndex(-1);
    grid->addWidget(contract_, 0, 1);
    grid->addWidget(Named(new QLabel(Text(5685), individual), 1405), 1, 0);
    triggerMarkup_ = DigitsEdit(kCtlTriggerMarkup, individual);
    grid->addWidget(triggerMarkup_, 1, 1);
    enableMarkup_ = Named(new QCheckBox(Text(5686), individual), kCtlEnableMarkup);
    grid->addWidget(enableMarkup_, 2, 0);
    markupBy_ = DigitsEdit(kCtlMarkupBy, individual);
    grid->addWidget(markupBy_, 2, 1);
    autoOCO_ = Named(new QCheckBox(Text(5687), individual), kCtlAutoOCO);
    grid->addWidget(autoOCO_, 3, 0, 1, 2);

    auto* addSave = Named(new QPushButton(Text(5688), this), kCtlAddSave);
    auto* remove = Named(new QPushButton(Text(5689), this), kCtlRemove);
    auto* ok = Named(new QPushButton(Text(5690), this), kCtlOk);
    // A focused auto-default button would take Enter as a click before the dialog's keyPressEvent
    // could hide the window.
    for (QPushButton* button : {addSave, remove, ok}) button->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addSave);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* lower = new QHBoxLayout;
    lower->addWidget(global, 0, Qt::AlignTop);
    lower->addWidget(individual);
    lower->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(lower);

    list_->CreateInPlaceEditors();
    // Integer division: 684 / 5 = 136, so the columns are 128, 128, 128, 168 and 128 wide, 680 in
    // all.
    const int w = kListWidth / 5;
    int col = 0;
    for (const OCOSettingColumnDef& column : OCOSettingColumns())
        list_->InsertColumn(col++, LoadLocalizedString(column.textId), kColumnCentre,
                            w + column.widthAdd);

    // Must come before the row count is read and before the signals below are connected, since the
    // handlers use editor_ without a null check.
    editor_ = std::make_unique<OCOSettingEditor>(context_);
    list_->SetOwnerData(&desc_);
    list_->SetRowCount(editor_->RowCount());
    OnEnableMarkup();

    connect(ok, &QPushButton::clicked, this, [this] { OnOkButton(); });
    connect(addSave, &QPushButton::clicked, this, [this] { OnAddSave(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(contract_, &QComboBox::currentIndexChanged, this, [this] { OnContractChanged(); });
    // clicked is sent for user clicks and not for setChecked, whereas currentIndexChanged above
    // also fires when code changes the selection.
    connect(enableMarkup_, &QCheckBox::clicked, this, [this] { OnEnableMarkup(); });
}

// Texts are taken as typed; they are parsed later, in the editor's AddSave.
OCOSettingFields LocalOCOSettingFrm::ReadFields() const {
    OCOSettingFields fields;
    fields.contractIndex = contract_->currentIndex();
    fields.triggerMarkup = triggerMarkup_->text().toStdWString();
    fields.markupBy = markupBy_->text().toStdWString();
    fields.enableMarkup = enableMarkup_->isChecked();
    fields.autoOCO = autoOCO_->isChecked();
    return fields;
}

void LocalOCOSettingFrm::ShowFields(const OCOSettingFields& fields) {
    {
        const QSignalBlocker quiet(contract_);  // selecting from code is no user change
        contract_->setCurrentIndex(fields.contractIndex);
    }
    triggerMarkup_->setText(Q(fields.triggerMarkup));
    markupBy_->setText(Q(fields.markupBy));
    enableMarkup_->setChecked(fields.enableMarkup);
    autoOCO_->setChecked(fields.autoOCO);
    // setChecked sends no clicked signal, so the enabled state of the markup field is brought in
    // line here.
    OnEnableMarkup();
}

void LocalOCOSettingFrm::SelectRow(int row) {
    // Starts from the current control values; if the editor refuses the row, nothing is written
    // back and the controls stay as they are.
    OCOSettingFields fields = ReadFields();
    if (editor_ && editor_->SelectRow(row, fields)) ShowFields(fields);
}

// Values typed for the previous contract and not saved are dropped, because the editor clears the
// fields before filling them.
void LocalOCOSettingFrm::OnContractChanged() {
    OCOSettingFields fields = ReadFields();
    editor_->ContractChanged(fields);
    ShowFields(fields);
}

void LocalOCOSettingFrm::OnEnableMarkup() {
    markupBy_->setEnabled(enableMarkup_->isChecked());
}

void LocalOCOSettingFrm::OnAddSave() {
    // On failure the editor has already shown the message, and the controls keep the input for
    // correction.
    if (!editor_->AddSave(ReadFields())) return;
    list_->SetRowCount(editor_->RowCount());
    // Saving over an existing entry leaves the row count the same, so the new cell texts need an
    // explicit repaint.
    list_->viewport()->update();
}

void LocalOCOSettingFrm::OnRemove() {
    OCOSettingFields fields = ReadFields();
    if (!editor_->Remove(fields)) return;
    list_->SetRowCount(editor_->RowCount());
    list_->viewport()->update();
    ShowFields(fields);
}

void LocalOCOSettingFrm::OnOkButton() {
    // Field values not yet put into an entry with Add/Save are not part of what is handed over.
    editor_->Ok();
    hide();
}

void LocalOCOSettingFrm::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace dorvane::vexa::frontend
