/*
 * Builds the user profile page: the trading options on the left, the quick-search accounts on the
 * right, and buttons for two further windows. CreatePage makes the controls first, then fills them
 * from the user settings, the account profile and the quick-search table, and connects the signals
 * last. Edits stay in the controls until one of the two Set buttons is pressed: OnSet hands over
 * the options and OnSetAccounts the account rows, each independently of the other.
 */
#include "gui/settings/UserProfilePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/settings/LocalOCOSettingFrm.h"
#include "gui/settings/SettingsContext.h"
#include "gui/settings/SettingsWindows.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;

namespace {

constexpr int kListKindAccounts = 9;
constexpr int kCtlAccountList = 1278;
constexpr int kCtlSetOptions = 1271;
constexpr int kCtlSetAccounts = 1273;
constexpr int kCtlSearchAccount = 1276;
constexpr int kCtlMonthCode = 1274;

// Used for the fields the user types in; the maximum quantity is read-only and goes without the
// digit filter.
QLineEdit* NumberEdit(int controlId, QWidget* parent) {
    auto* edit = Named(new QLineEdit(parent), controlId);
    window_kit::MakeDigitsOnlyEdit(*edit);
    return edit;
}

}  // namespace

UserProfilePage::UserProfilePage(SettingsContext& context, EventBridge& bridge,
                                 SettingsWindows& windows, const UIMetrics& metrics,
                                 QWidget* parent)
    : QWidget(parent), context_(context), bridge_(bridge), windows_(windows), metrics_(metrics) {}

UserProfilePage::~UserProfilePage() {
    // Left to the QWidget base, the list would go only after this class's own members, listDesc_
    // among them. Deleting it here also removes it from its parent, so Qt does not delete it
    // again.
    delete list_;  // before the handler it calls goes
}

void UserProfilePage::CreatePage(const QRect& rect, QWidget* parent) {
    setParent(parent);
    setGeometry(rect);

    auto* options = Named(new QGroupBox(Text(kTextUserSettings), this), 1272);
    auto* grid = new QGridLayout(options);
    int row = 0;
    // The label and its edit share one row: row is captured by reference and moves on only after
    // the edit is placed.
    auto addEdit = [&](int labelId, int textId, QLineEdit* edit) {
        grid->addWidget(Named(new QLabel(Text(textId), options), labelId), row, 0);
        grid->addWidget(edit, row++, 1);
    };
    defQuantity_ = NumberEdit(kCtlDefQuantity, options);
    addEdit(1261, kTextDefaultQuantity, defQuantity_);
    maxQuantity_ = Named(new QLineEdit(options), kCtlMaxQuantity);
    maxQuantity_->setReadOnly(true);
    addEdit(1263, kTextMaxDefaultQuantity, maxQuantity_);
    // These three edits get no row of their own. They are made before the loop because it sets
    // each one beside the switch it belongs to.
    markup_ = NumberEdit(kCtlMarkupPoint, options);
    warningPrice_ = NumberEdit(kCtlWarningPrice, options);
    warningPercent_ = NumberEdit(kCtlWarningPercent, options);
    // switches_ is filled in the order of ProfileSwitches, and form.checked uses the same index
    // when loading and reading. The array must be at least as long as that table.
    for (std::size_t i = 0; i < ProfileSwitches().size(); ++i) {
        const ProfileSwitchDef& def = ProfileSwitches()[i];
        switches_[i] = Named(new QCheckBox(Text(def.textId), options), def.controlId);
        grid->addWidget(switches_[i], row, 0);
        // A switch without an edit gets an empty layout here, so that each switch still takes
        // exactly one row.
        auto* after = new QHBoxLayout;
        if (def.controlId == kCtlEnableMarkup) after->addWidget(markup_);
        if (def.controlId == 1268) {
            after->addWidget(new QLabel(">", options));
            after->addWidget(warningPrice_);
        }
        if (def.controlId == 1249) {
            after->addWidget(new QLabel(">", options));
            after->addWidget(warningPercent_);
            after->addWidget(new QLabel("%", options));
        }
        grid->addLayout(after, row++, 1);
    }
    auto* set = Named(new QPushButton(Text(kTextSet), options), kCtlSetOptions);
    grid->addWidget(set, row, 1, Qt::AlignRight);

    auto* accounts = Named(new QGroupBox(Text(kTextAccountList), this), 1277);
    auto* accountsLayout = new QGridLayout(accounts);
    list_ = Named(new CListCtrlEx(MakeListStyle(metrics_, kListKindAccounts), &listDesc_, accounts),
                  kCtlAccountList);
    list_->setMinimumSize(200, 200);
    // A small button beside the list's top right corner, as the program's other "S" buttons.
    auto* search = Named(new QPushButton(Text(kTextAccountSearch), accounts), kCtlSearchAccount);
    search->setFixedWidth(24);
    auto* setAccounts = Named(new QPushButton(Text(kTextSet), accounts), kCtlSetAccounts);
    // The list covers rows 0 and 1, which lets the search button stay at the top of row 0 while
    // the Set button sits below the list in row 2.
    accountsLayout->addWidget(list_, 0, 0, 2, 1);
    accountsLayout->addWidget(search, 0, 1, Qt::AlignTop);
    accountsLayout->addWidget(setAccounts, 2, 0, Qt::AlignRight);

    auto* monthCode = Named(new QPushButton(Text(kTextMonthCode), this), kCtlMonthCode);
    ocoSetting_ = Named(new QPushButton(Text(kTextOCOSetting), this), kCtlOCOSettingButton);
    auto* right = new QVBoxLayout;
    right->addWidget(monthCode, 0, Qt::AlignLeft);
    right->addWidget(accounts, 1);
    right->addWidget(ocoSetting_, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(this);
    // The options keep the width their captions need; the account list takes what is left.
    options->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(options);
    layout->addLayout(right, 1);
    // Lays the children out now instead of at the next event pass, because the column widths below
    // are taken from list_->width().
    layout->activate();

    // Values.
    const UserProfileForm form = LoadUserProfileForm(context_.getUserSettings(),
                                                     context_.getAccountProfile().maxOrderQuantity);
    defQuantity_->setText(Q(form.defQuantity));
    maxQuantity_->setText(Q(form.maxQuantity));
    markup_->setText(Q(form.markupPoint));
    warningPrice_->setText(Q(form.warningPrice));
    warningPercent_->setText(Q(form.warningPercent));
    // setChecked does not emit clicked, so loading the values runs no handler even once they are
    // connected.
    for (std::size_t i = 0; i < switches_.size(); ++i) switches_[i]->setChecked(form.checked[i]);
    // Without the local trading right the OCO window cannot be opened from this button. The right
    // is read only while the page is built.
    ocoSetting_->setEnabled(context_.getAccountProfile().localTradingRight);

    list_->CreateInPlaceEditors();
    // Each column gets a third, and the outer two give up 2 pixels each: a width of 300 makes 98,
    // 100 and 98, together 296. The minimum width stands in when the laid-out list is narrower.
    const int w = std::max(list_->width(), list_->minimumWidth()) / 3;
    list_->InsertColumn(0, LoadLocalizedString(kTextNick), kColumnCentre, w - 2);
    list_->InsertColumn(1, LoadLocalizedString(kTextAccountColumn), kColumnCentre, w);
    list_->InsertColumn(2, LoadLocalizedString(kTextTelephone), kColumnCentre, w - 2);
    const AccountRows rows = LoadAccountRows(context_.getAccountQuickSearchTable());
    // The list gets kAccountRows items however few accounts are stored, so OnSearchAccount always
    // has a first row to fall back on.
    for (int n = 0; n < kAccountRows; ++n) {
        const AccountRow& r = rows[static_cast<std::size_t>(n)];
        list_->InsertItem(n, r.nickName);
        list_->SetItemText(n, 1, r.accountId);
        list_->SetItemText(n, 2, r.phone);
    }
    // Brings the markup edit in line with the loaded switch, since no click has done so yet.
    OnMarkupChecked();

    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(setAccounts, &QPushButton::clicked, this, [this] { OnSetAccounts(); });
    connect(search, &QPushButton::clicked, this, [this] { OnSearchAccount(); });
    // clicked fires for the user's own clicks only, which is enough because the loaded state was
    // applied above.
    connect(switches_[0], &QCheckBox::clicked, this, [this] { OnMarkupChecked(); });
    connect(ocoSetting_, &QPushButton::clicked, this, [this] { OnOCOSetting(); });
    connect(monthCode, &QPushButton::clicked, this, [this] { OnMonthCode(); });
}

// maxQuantity is left unset because the user cannot change it; OnSet passes the limit from the
// account profile instead.
UserProfileForm UserProfilePage::ReadForm() const {
    UserProfileForm form;
    form.defQuantity = defQuantity_->text().toStdWString();
    form.markupPoint = markup_->text().toStdWString();
    form.warningPrice = warningPrice_->text().toStdWString();
    form.warningPercent = warningPercent_->text().toStdWString();
    for (std::size_t i = 0; i < switches_.size(); ++i) form.checked[i] = switches_[i]->isChecked();
    return form;
}

void UserProfilePage::OnSet() {
    const ProfileSetResult result =
        ApplyUserProfileForm(ReadForm(), context_.getAccountProfile().maxOrderQuantity,
                             context_.getUserSettings(), bridge_);
    // Only a refused default quantity or markup moves the focus. Any other result, success
    // included, leaves the focus where it was.
    QLineEdit* failed = result.failed == ProfileField::DefQuantity   ? defQuantity_
                        : result.failed == ProfileField::MarkupPoint ? markup_
                                                                     : nullptr;
    if (!failed) return;
    failed->setFocus();
    // Selecting the whole text lets the next key typed replace the refused value.
    if (result.selectAll) failed->selectAll();
}

void UserProfilePage::OnSetAccounts() {
    AccountRows rows;
    // The loop stops at the shorter of the two sizes, so rows the list does not have stay
    // default-constructed. The columns are read in the order CreatePage filled them: nickname,
    // account id, telephone.
    for (int n = 0; n < kAccountRows && n < list_->GetItemCount(); ++n)
        rows[static_cast<std::size_t>(n)] = {list_->GetItemText(n, 0), list_->GetItemText(n, 1),
                                             list_->GetItemText(n, 2)};
    ApplyAccountRows(rows, context_.getAccountQuickSearchTable(), bridge_);
}

void UserProfilePage::OnSearchAccount() {
    SearchDialogs* search = context_.getSearchDialogs();
    std::shared_ptr<const AccountView> chosen;
    // Leaves the list untouched when there are no search dialogs, when the search returns false,
    // or when it yields no account.
    if (!search || !search->RunAccountSearch(chosen) || !chosen) return;
    const int selected = list_->GetSelectedRow();
    // With no row selected the first row is overwritten, and an account without an id empties the
    // cell. Nickname and telephone stay as they are, and nothing is stored until OnSetAccounts
    // runs.
    list_->SetItemText(selected >= 0 ? selected : 0, 1, chosen->getId().value_or(L""));
}

// Relies on the first entry of ProfileSwitches being the markup switch. Reorder that table and
// this index, here and in the connection, has to follow.
void UserProfilePage::OnMarkupChecked() {
    markup_->setEnabled(switches_[0]->isChecked());
}

void UserProfilePage::OnOCOSetting() {
    std::shared_ptr<LocalOCOSettingFrm> window = windows_.showLocalOCOSettingFrm();
    // showLocalOCOSettingFrm only makes the window, so it is shown here; the month-code call below
    // shows its window itself.
    if (window) window_kit::ShowInFront(*window);
}

void UserProfilePage::OnMonthCode() {
    // The parent counts only on the first call, which creates the window; later calls bring the
    // same window to the front.
    windows_.showLocalMonthCodeFrm(parentWidget());
}

void UserProfilePage::keyPressEvent(QKeyEvent* event) {
    // An unaccepted Escape would travel on to the parent widget. Other keys, Enter included, take
    // the normal Qt path.
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // the page never closes
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace dorvane::vexa::frontend
