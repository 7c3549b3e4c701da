/*
 * Implements the browser engine on Qt WebEngine. createSurface checks that Chromium's sandbox can
 * start, finds or makes the profile for the data folder, and builds a surface holding a view and
 * its page. The page's signals lead back out: new-window requests go to the surface's callback,
 * and certificate errors are decided by checking the presented chain against the configured CA
 * file. Profiles belong to the application object and are shared through a map keyed by folder, so
 * clearing one affects each view over that folder.
 */
#include "gui/info/web/WebEngineBrowser.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "gui/info/BrowserView.h"
#include "gui/services/dialogs/InfoPageSettings.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr char kStorageFolder[] = "Storage";
constexpr char kCacheFolder[] = "Cache";

// Ctrl+wheel and the keyboard's zoom keys never reach the page, and the browser's context menu
// stays off. The page's input goes to a child the engine makes, and the engine makes another
// one when a page of another site takes over (a link, a new-window request): every child the
// view gains is pinned as it arrives.
class ZoomPin final : public QObject {
public:
    using QObject::QObject;

    void Pin(QWidget& widget) {
        widget.installEventFilter(this);
        widget.setContextMenuPolicy(Qt::NoContextMenu);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Handled without returning true, so the widget still gets its own child event. Pinning
        // the child makes this filter see that child's later children too, however deep they
        // arrive.
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != nullptr && child->isWidgetType()) Pin(*static_cast<QWidget*>(child));
        } else if (event->type() == QEvent::Wheel) {
            if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) return true;
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Key_Equal is listed because on many keyboards plus shares its key and arrives as
            // equal when Shift is up. Ctrl+C, for example, matches none of the four and passes on.
            if ((key->modifiers() & Qt::ControlModifier) &&
                (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus ||
                 key->key() == Qt::Key_Equal || key->key() == Qt::Key_0))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

std::vector<std::string> DerChain(const QWebEngineCertificateError& error) {
    std::vector<std::string> chain;
    for (const QSslCertificate& certificate : error.certificateChain()) {
        const QByteArray der = certificate.toDer();
        chain.emplace_back(der.constData(), static_cast<std::size_t>(der.size()));
    }
    return chain;
}

class WebEngineSurface final : public BrowserSurface {
public:
    WebEngineSurface(QWidget& host, QWebEngineProfile& profile)
        : view_(new QWebEngineView(&host)), pin_(new ZoomPin(view_)) {
        // The page is a child of the view and the profile a child of the application; Qt requires
        // a profile to outlive its pages.
        auto* page = new QWebEnginePage(&profile, view_);
        view_->setPage(page);
        // Lets windows opened by script without a user's click reach newWindowRequested as well.
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        QObject::connect(
            page, &QWebEnginePage::newWindowRequested, view_,
            [this](QWebEngineNewWindowRequest& request) {
                // Not opened: the view decides where the address goes. It is checked as it
                // travels (encoded), not as a person reads it: "%20" stays "%20".
                if (onNewWindowRequested)
                    onNewWindowRequested(
                        request.requestedUrl().toString(QUrl::FullyEncoded).toStdWString());
            });
        QObject::connect(page, &QWebEnginePage::certificateError, view_,
                         [](QWebEngineCertificateError error) { OnCertificateError(error); });
        view_->setGeometry(host.contentsRect());
        view_->show();
    }
    ~WebEngineSurface() override = default;

    void navigate(const std::wstring& url) override {
        // view_ is a QPointer, because the host widget owns the view and may delete it before this
        // surface goes.
        if (view_) view_->setUrl(QUrl(QString::fromStdWString(url)));
    }
    void setBounds(const QRect& rect) override {
        if (view_) view_->setGeometry(rect);
    }
    void lockDown() override {
        if (!view_) return;
        pin_->Pin(*view_);
        for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            pin_->Pin(*child);
        // Keyboard input goes to the focus proxy, which need not be a direct child and so might be
        // missed by the loop.
        if (QWidget* proxy = view_->focusProxy()) pin_->Pin(*proxy);
        view_->setZoomFactor(1.0);
    }

private:
    static void OnCertificateError(QWebEngineCertificateError& error) {
        const std::string caFile = ::vexa::platform::ReadSetting("HTTP", "CAFile");
        const std::string host = error.url().host().toStdString();
        // Holds the decision open during the check. Both paths below then have to end in accept or
        // reject, or the page would stay waiting.
        error.defer();
        if (!caFile.empty() && ChainVerifiesAgainst(DerChain(error), host, caFile)) {
            error.acceptCertificate();
            return;
        }
        InfoLog(L"OnCertificateError", L"certificate refused for " +
                                           error.url().toString().toStdWString() + L": " +
                                           error.description().toStdWString());
        error.rejectCertificate();
    }

    QPointer<QWebEngineView> view_;
    ZoomPin* pin_;
};

// Chromium ends the whole process when its sandbox would run as root; it is switched off only
// on purpose (tests that must run as root set QTWEBENGINE_DISABLE_SANDBOX).
bool SandboxCanStart() {
    if (::geteuid() != 0) return true;
    if (const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX"); off != nullptr && *off != 0)
        return true;
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return flags != nullptr && std::strstr(flags, "--no-sandbox") != nullptr;
}

class WebEngineBrowserImpl final : public BrowserEngine {
public:
    std::unique_ptr<BrowserSurface> createSurface(QWidget& host, const std::wstring& dataFolder,
                                                  bool clearFirst, std::wstring& whyNot) override {
        // Tested before Profile() so that a refusal neither creates a profile nor clears stored
        // data.
        if (!SandboxCanStart()) {
            whyNot = L"the browser's sandbox cannot run as root";
            InfoLog(L"createSurface", whyNot + L"; no browser");
            return nullptr;
        }
        QWebEngineProfile* profile = Profile(QString::fromStdWString(dataFolder), clearFirst);
        return std::make_unique<WebEngineSurface>(host, *profile);
    }

private:
    QWebEngineProfile* Profile(const QString& folder, bool clearFirst) {
        if (auto found = profiles_.find(folder); found != profiles_.end() && found->second) {
            // A profile in use may have its files open, so its data is cleared through its own
            // calls instead of by removing folders.
            if (clearFirst) {
                QWebEngineProfile* profile = found->second;
                profile->clearHttpCache();
                profile->cookieStore()->deleteAllCookies();
                profile->clearAllVisitedLinks();
            }
            return found->second;
        }
        const QDir dir(folder);
        if (clearFirst) {
            // Before the profile opens them, so nothing is in use.
            QDir(dir.filePath(kStorageFolder)).removeRecursively();
            QDir(dir.filePath(kCacheFolder)).removeRecursively();
        }
        // Lives as long as the application: views of any window share it.
        auto* profile = new QWebEngineProfile(QStringLiteral("VEXA"), QCoreApplication::instance());
        // A named profile can keep its data on disk. The name is the same for all folders, so
        // these two paths are what keep their data apart.
        profile->setPersistentStoragePath(dir.filePath(kStorageFolder));
        profile->setCachePath(dir.filePath(kCacheFolder));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profiles_[folder] = profile;
        return profile;
    }

    std::map<QString, QPointer<QWebEngineProfile>> profiles_;
};

}  // namespace

BrowserEngine& WebEngineBrowser() {
    static WebEngineBrowserImpl engine;
    return engine;
}

bool ChainVerifiesAgainst(const std::vector<std::string>& derChain, const std::string& host,
                          const std::string& caFile) {
    if (derChain.empty() || caFile.empty() || host.empty()) return false;
    using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
    using Context = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;
    using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
    const auto stackFree = [](STACK_OF(X509) * stack) { sk_X509_pop_free(stack, X509_free); };
    using Stack = std::unique_ptr<STACK_OF(X509), decltype(stackFree)>;

    // A store of its own, holding just the CA file's certificates: the system's trusted ones play
    // no part in this check.
    Store store(X509_STORE_new(), X509_STORE_free);
    if (!store || X509_STORE_load_file(store.get(), caFile.c_str()) != 1) return false;
    std::vector<Cert> certificates;
    for (const std::string& der : derChain) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
        Cert certificate(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())), X509_free);
        if (!certificate) return false;
        certificates.push_back(std::move(certificate));
    }
    Stack untrusted(sk_X509_new_null(), stackFree);
    if (!untrusted) return false;
    // Entry 0 is the certificate to verify; the rest only help to build the path. With three
    // certificates, 1 and 2 go onto the stack, and neither is trusted for being there.
    for (std::size_t i = 1; i < certificates.size(); ++i) {
        if (sk_X509_push(untrusted.get(), certificates[i].get()) <= 0) return false;
        // The stack now owns the certificate. Released before the push, it would leak on failure;
        // not released, it would be freed twice.
        certificates[i].release();
    }
    // The context only points to the leaf and the stack. Declared after them, it is freed before
    // them.
    Context context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), certificates[0].get(),
                                        untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // A bracketed IPv6 literal loses its brackets; an address is checked as one.
    std::string name = host;
    // "[::1]" has 5 characters and becomes the 3 of "::1"; the length test leaves "[]" as it is.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    // The address form is tried first and fails for a name, which is then set as the host. Without
    // either, the chain would be checked but not whom it was issued to.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) != 1 &&
        X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size()) != 1)
        return false;
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
    // OpenSSL returns 0 for a failed check and can return a negative value for an error; comparing
    // with 1 refuses both.
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace dorvane::vexa::frontend
