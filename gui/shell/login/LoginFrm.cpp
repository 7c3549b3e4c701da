/*
 * Builds the login window's widgets and carries signals and events between them and the rules
 * object, which makes the decisions. Clicks, keys, gateway events and the close button go in to
 * rules_; it answers through the LoginView overrides here, which change texts, colours and lists
 * or run a further modal dialog. BuildControls must have finished before the first show, because
 * showEvent starts the rules and these look controls up by id. The dialog ends through done, which
 * wipes the password field on the way.
 */
#include "gui/shell/login/LoginFrm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/common/LocalizedText.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/shell/login/LoginSideFrms.h"

namespace dorvane::vexa::frontend {
namespace {

using window_kit::Named;

constexpr int kDialogWidth = 380;

}  // namespace

LoginFrm::LoginFrm(LoginHost& host, qmx::ZqSharedPtrT<api::IAgent> agent, const UIMetrics& metrics,
                   WebPageOpener& opener, std::wstring initialUserId, std::wstring initialPassword,
                   QWidget* parent)
    : LoginDialogBase<LoginView>(agent, opener, parent),
      metrics_(metrics),
      rules_(host, agent, *this, opener, std::move(initialUserId), std::move(initialPassword)) {
    BuildControls();
}

// Runs while the child widgets still exist, since QWidget deletes them later in its own
// destructor; this covers a dialog destroyed without passing through done.
LoginFrm::~LoginFrm() {
    login_kit::WipeEdit(*this, kCtlPassword);
}

void LoginFrm::BuildControls() {
    setFont(login_kit::DialogFaceFont());
    setAutoFillBackground(true);
    const QFont editFont = login_kit::DialogFont(metrics_);

    auto* languages = new QHBoxLayout;
    const std::pair<int, int> languageButtons[] = {{kCtlTraditional, kTextTraditionalButton},
                                                   {kCtlSimplified, kTextSimplifiedButton},
                                                   {kCtlEnglish, kTextEnglishButton}};
    for (const auto& [controlId, textId] : languageButtons) {
        auto* radio =
            Named(new QRadioButton(QString::fromStdWString(LoadLocalizedString(textId)), this),
                  controlId);
        languages->addWidget(radio);
        // clicked comes from the user and not from setChecked, so checkLanguageButton can mark the
        // start language without applying it a second time.
        connect(radio, &QRadioButton::clicked, this,
                [this, id = controlId] { rules_.OnLanguageClicked(id); });
    }
    languages->addStretch(1);

    auto* grid = new QGridLayout;
    grid->addWidget(Named(new QLabel(this), kCtlUserIdLabel), 0, 0);
    auto* userId = Named(new QLineEdit(this), kCtlUserId);
    window_kit::MakeUpperCaseEdit(*userId);
    userId->setFont(editFont);
    grid->addWidget(userId, 0, 1);
    auto* passwordLabel = Named(new QLabel(this), kCtlPasswordLabel);
    // Without its own fill the label would not paint the Window colour that refreshColours gives
    // it.
    passwordLabel->setAutoFillBackground(true);
    grid->addWidget(passwordLabel, 1, 0);
    auto* password = Named(new QLineEdit(this), kCtlPassword);
    password->setEchoMode(QLineEdit::Password);
    password->setFont(editFont);
    grid->addWidget(password, 1, 1);
    grid->addWidget(Named(new QLabel(this), kCtlLocationLabel), 2, 0);
    grid->addWidget(Named(new QComboBox(this), kCtlLocation), 2, 1);
    grid->setColumnStretch(1, 1);

    auto* virtualPlatform = Named(new QCheckBox(this), kCtlVirtualPlatform);
    auto* port80 = Named(new QCheckBox(this), kCtlPort80);
    auto* login = Named(new QPushButton(this), kCtlLogin);
    auto* changePassword = Named(new QPushButton(this), kCtlChangePassword);
    // QDialog makes push buttons auto-default, and Enter could then press one; here OnEnterKey
    // decides what Enter does.
    login->setAutoDefault(false);
    changePassword->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(login);
    buttons->addWidget(changePassword);
    buttons->addStretch(1);
    auto* status = Named(new QLabel(this), kCtlStatus);
    status->setWordWrap(true);
    status->setTextFormat(Qt::PlainText);
    status->setMinimumHeight(2 * status->fontMetrics().lineSpacing());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(languages);
    layout->addLayout(grid);
    layout->addWidget(virtualPlatform);
    layout->addWidget(port80);
    layout->addLayout(buttons);
    layout->addWidget(status);
    setFixedWidth(kDialogWidth);

    connect(login, &QPushButton::clicked, this, [this] { rules_.Login(); });
    connect(changePassword, &QPushButton::clicked, this, [this] { rules_.OnChangePassword(); });
    // The rules flip their own flag here without reading the box, so a setChecked from code, which
    // raises no clicked, would put the two out of step.
    connect(virtualPlatform, &QCheckBox::clicked, this,
            [this] { rules_.OnVirtualPlatformClicked(); });
    // "Login" waits for the gateway and the locations.
    login->setEnabled(false);
    refreshColours();
    // Comes last because the filter is installed on the children that exist at this moment; a
    // control added afterwards would miss it.
    FilterKeysOfControls();
}

int LoginFrm::DoModal() {
    return exec() == Accepted ? kDialogOk : kDialogCancel;
}

void LoginFrm::showEvent(QShowEvent* event) {
    LoginDialogBase<LoginView>::showEvent(event);
    // The flag keeps a second show from connecting again and overwriting what the user typed.
    if (initialised_) return;
    initialised_ = true;
    rules_.OnInitDialog();
}

void LoginFrm::OnGatewayState(bool connected) {
    rules_.OnGatewayState(connected);
    if (passwordChange_) passwordChange_->OnGatewayState(connected);
}

void LoginFrm::OnLoginProgress(int stage) {
    rules_.OnLoginProgress(stage);
}

void LoginFrm::OnLoginResult(const frontend::UserLoginResult* result) {
    rules_.OnLoginResult(result);
}

void LoginFrm::OnPasswordChangeResult(const frontend::PasswordChangeResult* result) {
    if (passwordChange_) passwordChange_->OnPasswordChangeResult(result);
}

void LoginFrm::setControlText(int controlId, const std::wstring& text) {
    LoginDialogBase<LoginView>::setControlText(controlId, text);
    if (controlId != kCtlStatus) return;
    // A long message wraps over more lines: the dialog grows to hold them all.
    layout()->activate();
    // Word wrap makes the height depend on the width. At 300 high with 330 needed the dialog
    // becomes 330, and a shorter text later leaves it there.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
}

void LoginFrm::refreshColours() {
    QPalette own = palette();
    own.setColor(QPalette::Window, ToQColor(rules_.BackgroundColour()));
    setPalette(own);
    // The dialog's palette is set first, because the label's copy is taken from what it inherits
    // and then changes one role.
    if (QWidget* label = Control(kCtlPasswordLabel)) {
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::Window, ToQColor(rules_.PasswordLabelColour()));
        label->setPalette(labelPalette);
    }
    update();
}

bool LoginFrm::isControlChecked(int controlId) const {
    auto* button = qobject_cast<QAbstractButton*>(Control(controlId));
    return button && button->isChecked();
}

void LoginFrm::checkLanguageButton(int controlId) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(controlId))) button->setChecked(true);
}

void LoginFrm::setLocations(const std::vector<std::wstring>& names) {
    auto* combo = qobject_cast<QComboBox*>(Control(kCtlLocation));
    combo->clear();
    for (const std::wstring& name : names) combo->addItem(QString::fromStdWString(name));
    // On an empty list this leaves no selection, and currentLocation then gives an empty text.
    combo->setCurrentIndex(0);
}

int LoginFrm::locationCount() const {
    return qobject_cast<QComboBox*>(Control(kCtlLocation))->count();
}

std::wstring LoginFrm::currentLocation() const {
    return qobject_cast<QComboBox*>(Control(kCtlLocation))->currentText().toStdWString();
}

int LoginFrm::runAgreement() {
    LoginAgreementFrm agreement(agent_, metrics_, this);
    return agreement.DoModal();
}

int LoginFrm::runMessage() {
    LoginMessageFrm message(agent_, metrics_, this);
    return message.DoModal();
}

int LoginFrm::runPasswordChange() {
    PasswordChangeFrm dialog(agent_, metrics_, opener_);
    // The pointer is set just for DoModal's event loop, in which gateway events still arrive; it
    // is cleared before the local dialog is destroyed, so no event can reach a dead one.
    passwordChange_ = &dialog;
    const int result = dialog.DoModal();
    passwordChange_ = nullptr;
    return result;
}

void LoginFrm::closeEvent(QCloseEvent* event) {
    event->accept();
    // QDialog's own closeEvent is not called, so reject runs here; it goes through done, and
    // DoModal returns kDialogCancel.
    if (rules_.OnClose()) reject();
}

void LoginFrm::done(int result) {
    login_kit::WipeEdit(*this, kCtlPassword);
    LoginDialogBase<LoginView>::done(result);
}

}  // namespace dorvane::vexa::frontend
