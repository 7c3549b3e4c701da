/*
 * Drives the editor of one local watch list: it turns the product, month, year and kind controls
 * into a query and shows the outcome in two lists. ContractLocalListRules holds both sides, and
 * the handlers here pass it selected row numbers and then redraw from it. Those row numbers index
 * the rules' vectors directly, so a change to the rules has to be followed by ShowLeftRows, and by
 * ShowRightRows when entries moved. The stored list is read once at construction and written back
 * only by OnCloseButton.
 */
#include "gui/services/dialogs/ContractLocalListDefineFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/common/ProductCodes.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/settings/SettingsText.h"
#include "gui/settings/UserSettings.h"

namespace dorvane::vexa::frontend {

using info_kit::Du;
using window_kit::Named;
using window_kit::Q;
using window_kit::Text;

namespace {

constexpr int kTextCode = 5214, kTextMonth = 5215, kTextYear = 5216, kTextShowAll = 5217;
constexpr int kTextJanuary = 5223;  // "JAN" ... "DEC"
constexpr int kTextStock = 5235;
constexpr int kTextFutures = 5236, kTextCall = 5237, kTextPut = 5238;
constexpr int kTextAddContract = 5428, kTextRemoveContract = 5429, kTextRemoveAllContracts = 5430,
              kTextCloseList = 5431;
// Order matters: the combo gets these first and the stock text after them, so index 0 is HSI, 5 is
// CUS and 6, one past this table, is the stock entry, which RefreshContractList turns into an
// empty product.
constexpr const wchar_t* kProducts[] = {L"HSI", L"MHI", L"HHI", L"MCH", L"HTI", L"CUS"};
constexpr int kListStyle = 0;

}  // namespace

// Codes are appended to `codes` while names_ is refilled, so displayName answers for the last
// successful query. A failed query returns before the clear and keeps the earlier names; null rows
// are skipped.
bool PickerLocalContractSource::queryLocalContracts(int year, int month, wchar_t kind,
                                                    const std::wstring& product,
                                                    std::vector<std::wstring>& codes) {
    ContractRows rows;
    if (source_.queryLocalContracts(year, month, kind, product, L"", rows) != 0) return false;
    names_.clear();
    for (const auto& row : rows) {
        if (!row) continue;
        const std::wstring code = row->getCode();
        codes.push_back(code);
        names_[code] = BuildContractDisplayName(*row);
    }
    return true;
}

// A code outside the last query gives an empty string, which InfoLine replaces with the code
// itself.
std::wstring PickerLocalContractSource::displayName(const std::wstring& code) {
    const auto it = names_.find(code);
    return it == names_.end() ? std::wstring() : it->second;
}

// The left list holds a row count but no texts and asks for them here. A row outside LeftRows()
// leaves `text` as it came.
void ContractLocalListDefineFrm::LeftRows::OnGetDispInfo(int row, int, std::wstring& text) {
    const auto& rows = frm_.rules_.LeftRows();
    if (row >= 0 && row < static_cast<int>(rows.size())) text = rows[static_cast<std::size_t>(row)];
}

void ContractLocalListDefineFrm::LeftRows::OnCellSelected(int row, int, ItemData,
                                                          const std::wstring&) {
    if (row >= 0) frm_.info_->setText(Q(frm_.rules_.InfoLine(row)));
}

// The activated row only triggers the move; what moves is the whole selection, as with the Add
// button.
void ContractLocalListDefineFrm::LeftRows::OnCellActivated(int row, int, ItemData,
                                                           const std::wstring&) {
    if (row >= 0) frm_.AddSelectedContracts();
}

void ContractLocalListDefineFrm::RightRows::OnCellActivated(int, int, ItemData,
                                                            const std::wstring&) {
    frm_.RemoveSelectedContracts();
}

// A number without a list behind it starts with an empty right side. The controls get their
// starting values before their signals are connected, so building them runs no query; the one
// RefreshContractList at the end fills the left list.
ContractLocalListDefineFrm::ContractLocalListDefineFrm(LocalContractSource& source,
                                                       ContractListSet& lists, int n,
                                                       const UIMetrics& metrics, int year,
                                                       int month, QWidget* parent)
    : QDialog(parent),
      lists_(lists),
      listNumber_(n),
      rules_(source,
             lists.getList(n) != nullptr && n <= ContractListSet::kLists
                 ? lists.getList(n)->codes()
                 : std::vector<std::wstring>{},
             static_cast<std::size_t>(kMaxWatchListCodes)),
      leftRows_(*this),
      rightRows_(*this),
      firstYear_(year) {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(kTextLocalListTitle) + QStringLiteral(" %1").arg(n));
    resize(Du(0, 0, 337, 299).size());
    // The rules know nothing of windows, so the message for a full list is hooked in here and run
    // by Add.
    rules_.onFull = [] { ShowListFullMessage(BoundedList::WatchList); };

    auto* group = new QGroupBox(this);
    group->setGeometry(Du(3, 0, 149, 81));
    auto label = [this](int textId, const QRect& r) {
        auto* l = new QLabel(Text(textId), this);
        l->setGeometry(r);
        return l;
    };
    label(kTextCode, Du(8, 4, 40, 9));
    label(kTextMonth, Du(58, 4, 40, 9));
    label(kTextYear, Du(105, 4, 40, 9));
    product_ = Named(new QComboBox(this), kProductCombo);
    product_->setGeometry(Du(7, 14, 46, 13));
    for (const wchar_t* p : kProducts) product_->addItem(Q(p));
    product_->addItem(Text(kTextStock));
    product_->setCurrentIndex(0);
    month_ = Named(new QComboBox(this), kMonthCombo);
    month_->setGeometry(Du(58, 14, 44, 13));
    for (int m = 0; m < 12; ++m) month_->addItem(Text(kTextJanuary + m));
    // January is index 0, so month 12 selects index 11. The clamp keeps an out-of-range month on a
    // real entry: 13 also selects 11, and 0 selects January.
    month_->setCurrentIndex(std::clamp(month, 1, 12) - 1);
    year_ = Named(new QComboBox(this), kYearCombo);
    year_->setGeometry(Du(105, 14, 44, 13));
    year_->addItem(QString::number(year));
    year_->addItem(QString::number(year + 1));
    year_->setCurrentIndex(0);
    // The three radios are children of the dialog, not of the group box, which is only a frame
    // around them. Sharing one parent is what makes Qt keep them mutually exclusive.
    futures_ = Named(new QRadioButton(Text(kTextFutures), this), kFuturesRadio);
    futures_->setGeometry(Du(12, 39, 60, 11));
    call_ = Named(new QRadioButton(Text(kTextCall), this), kCallRadio);
    call_->setGeometry(Du(76, 32, 74, 11));
    put_ = Named(new QRadioButton(Text(kTextPut), this), kPutRadio);
    put_->setGeometry(Du(76, 48, 74, 11));
    futures_->setChecked(true);
    showAll_ = Named(new QCheckBox(Text(kTextShowAll), this), kShowAll);
    showAll_->setGeometry(Du(6, 67, 70, 11));
    filter_ = Named(new QLineEdit(this), kFilter);
    filter_->setGeometry(Du(3, 83, 149, 14));
    window_kit::MakeUpperCaseEdit(*filter_);
    info_ = Named(new QLabel(QStringLiteral("---"), this), kInfoLine);
    info_->setGeometry(Du(4, 99, 200, 10));
    auto* title = new QLabel(Text(kTextLocalListTitle), this);
    title->setGeometry(Du(211, 6, 120, 10));

    auto makeList = [&](int id, ListCallbackHandler* handler, const QRect& r) {
        // Plain lists: no header, left-aligned codes on white.
        ListCtrlStyle style = MakeListStyle(metrics, kListStyle);
        style.headerHeight = 0;
        style.fontHeight = 15;
        style.rowHeight = 17;
        style.listBkColor = 0xFFFFFF;
        style.cellTextFormat = text_format::kLeft | text_format::kVCenter |
                               text_format::kSingleLine | text_format::kNoPrefix;
        auto* list = Named(new CListCtrlEx(style, handler, this), id);
        list->setGeometry(r);
        list->InsertColumn(0, L"", kColumnLeft, std::max(0, r.width() - 10));
        list->SetPlainListView(true);
        return list;
    };
    left_ = makeList(kLeftList, &leftRows_, Du(1, 111, 149, 186));
    // Only the left list pulls its texts from a handler; the right one has them inserted by
    // ShowRightRows.
    left_->SetOwnerData(&leftRows_);
    right_ = makeList(kRightList, &rightRows_, Du(209, 19, 125, 261));

    auto button = [this](int id, int textId, const QRect& r, std::function<void()> action) {
        auto* b = Named(new QPushButton(Text(textId), this), id);
        b->setGeometry(r);
        // A focused auto-default button takes Enter as a click before the dialog's keyPressEvent
        // can swallow the key.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(action));
    };
    button(kAdd, kTextAddContract, Du(155, 148, 50, 14), [this] { AddSelectedContracts(); });
    button(kRemove, kTextRemoveContract, Du(155, 169, 50, 14),
           [this] { RemoveSelectedContracts(); });
    button(kClose, kTextCloseList, Du(155, 282, 50, 14), [this] { OnCloseButton(); });
    button(kRemoveAll, kTextRemoveAllContracts, Du(210, 282, 124, 14), [this] { RemoveAll(); });

    for (QComboBox* combo : {product_, month_, year_})
        window_kit::OnComboSelChange(*combo, [this, combo] {
            // While the box is ticked, Refresh ignores product, month, year and kind, so the new
            // choice would have no effect. setChecked does not emit clicked, so unticking starts
            // no second query.
            showAll_->setChecked(false);
            if (combo->currentIndex() >= 0) RefreshContractList();
        });
    for (QRadioButton* radio : {futures_, call_, put_})
        connect(radio, &QRadioButton::clicked, this, [this] {
            showAll_->setChecked(false);
            RefreshContractList();
        });
    connect(showAll_, &QCheckBox::clicked, this, [this] { RefreshContractList(); });
    connect(filter_, &QLineEdit::textChanged, this, [this] { OnFilterChanged(); });

    ShowRightRows();
    showAll_->setChecked(false);
    RefreshContractList();
}

ContractLocalListDefineFrm::~ContractLocalListDefineFrm() = default;

int ContractLocalListDefineFrm::DoModal() {
    return window_kit::RunModal(*this);
}

// Combo indexes become query values: with firstYear_ 2025, month index 11 and year index 1 ask for
// month 12 of 2026. A year combo without a selection (-1) counts as the first year, and with
// neither option radio checked the kind is 'F'.
void ContractLocalListDefineFrm::RefreshContractList() {
    const int productIndex = product_->currentIndex();
    const std::wstring product =
        productIndex >= 0 && productIndex < static_cast<int>(std::size(kProducts))
            ? kProducts[productIndex]
            : std::wstring();
    const int month = month_->currentIndex() + 1;
    const int year = firstYear_ + std::max(0, year_->currentIndex());
    const wchar_t kind = call_->isChecked() ? L'C' : put_->isChecked() ? L'P' : L'F';
    rules_.Refresh(product, year, month, kind, showAll_->isChecked());
    ShowLeftRows();
}

// Filters the candidates already fetched, so typing runs no query.
void ContractLocalListDefineFrm::OnFilterChanged() {
    rules_.ApplyFilter(filter_->text().toStdWString());
    ShowLeftRows();
}

// Each found row is passed back to get the one after it; -1 starts the walk and a negative result
// ends it.
std::vector<int> ContractLocalListDefineFrm::SelectedRows(const CListCtrlEx& list) const {
    std::vector<int> rows;
    for (int row = list.GetNextSelectedRow(-1); row >= 0; row = list.GetNextSelectedRow(row))
        rows.push_back(row);
    return rows;
}

// The selection is read before the rules change, because afterwards the same numbers stand for
// other rows. The information line is emptied since the contract it described may have moved to
// the right.
void ContractLocalListDefineFrm::AddSelectedContracts() {
    rules_.Add(SelectedRows(*left_));
    ShowLeftRows();
    ShowRightRows();
    info_->clear();
}

void ContractLocalListDefineFrm::RemoveSelectedContracts() {
    rules_.Remove(SelectedRows(*right_));
    ShowLeftRows();
    ShowRightRows();
}

void ContractLocalListDefineFrm::RemoveAll() {
    rules_.RemoveAll();
    ShowLeftRows();
    ShowRightRows();
}

// Until here the moves live only in rules_, so leaving the dialog another way drops them. An
// unmodified editor rejects without touching the stored list; otherwise the list is emptied and
// refilled in the order of Chosen().
void ContractLocalListDefineFrm::OnCloseButton() {
    if (!rules_.Modified()) {
        reject();
        return;
    }
    if (ContractList* list = lists_.getList(listNumber_);
        list != nullptr && listNumber_ <= ContractListSet::kLists) {
        list->clear();
        for (const std::wstring& code : rules_.Chosen()) list->push_back(code);
    }
    accept();
}

// The selection goes by row number and would otherwise fall on different contracts. The explicit
// repaint matters when the row count stays the same but the texts behind it differ.
void ContractLocalListDefineFrm::ShowLeftRows() {
    left_->clearSelection();
    left_->SetRowCount(static_cast<int>(rules_.LeftRows().size()));
    left_->viewport()->update();
}

// Rebuilt from the top so that row i shows Chosen()[i], the match Remove depends on.
void ContractLocalListDefineFrm::ShowRightRows() {
    right_->DeleteAllItems();
    int row = 0;
    for (const std::wstring& code : rules_.Chosen()) right_->InsertItem(row++, code);
}

// Enter and Escape never end the editor.
void ContractLocalListDefineFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        // Accepting the event without calling the base class keeps QDialog from rejecting on
        // Escape or pressing a default button on Enter.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace dorvane::vexa::frontend
