#pragma once
#include <QFrame>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

class QLabel;

// The embedded web view of the news page and the contract-information windows. The browser
// itself comes from an engine installed at start (the program's is Qt WebEngine, in its own
// target); without one installed a view stays an empty framed window. When the engine cannot make
// a browser, the view says so in its area, with the reason.
namespace dorvane::vexa::frontend {

// One browser page inside a host window, as the view drives it.
class BrowserSurface {
public:
    virtual ~BrowserSurface() = default;
    virtual void navigate(const std::wstring& url) = 0;
    // The page's rectangle in its host.
    virtual void setBounds(const QRect& rect) = 0;
    // Zoom pinned (Ctrl+wheel, Ctrl+/-) and the browser's context menu off.
    virtual void lockDown() = 0;
    // Called with the address of every request for a new window; none is ever opened.
    std::function<void(const std::wstring& url)> onNewWindowRequested;
};

class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    // A page inside `host` keeping its data in `dataFolder`. With `clearFirst` the engine
    // first throws away everything it keeps there (cache, cookies, storage, visited links).
    // nullptr when no browser can be made, with the reason in `whyNot` (for the user).
    virtual std::unique_ptr<BrowserSurface> createSurface(QWidget& host,
                                                          const std::wstring& dataFolder,
                                                          bool clearFirst,
                                                          std::wstring& whyNot) = 0;
};
// Installs `engine` (not owned; nullptr: none) and returns the previous one.
BrowserEngine* SetBrowserEngine(BrowserEngine* engine);

// The first child-window id of the views; every view made takes the next one.
inline constexpr int kFirstBrowserViewId = 3000;

class CBrowserView : public QFrame {
public:
    class CBrowserViewHandler {
    public:
        virtual ~CBrowserViewHandler() = default;
        // Once, when the browser exists: owners navigate from here.
        virtual void OnWebViewReady() {}
    };

    // A view filling `parent`'s client area, owned by `parent`. The browser is asked for at
    // once; the ready notice comes later from the event loop, never inside this call.
    static CBrowserView* CreateBrowserView(QWidget* parent, CBrowserViewHandler* listener,
                                           const std::wstring& dataFolder);
    ~CBrowserView() override;

    // Loads `url` once the browser is ready; before that it is dropped.
    void Navigate(const std::wstring& url);
    // The browser takes `rect`; the view moves to 0,0 of its parent with its size.
    void Resize(const QRect& rect);

    int controlId() const { return controlId_; }
    bool isReady() const { return ready_; }

private:
    CBrowserView(QWidget* parent, int controlId);
    void OnBrowserCreated();
    void OnNewWindowRequested(const std::wstring& url);
    void ShowUnavailable(const std::wstring& reason);

    int controlId_;
    CBrowserViewHandler* listener_ = nullptr;
    std::unique_ptr<BrowserSurface> surface_;
    QLabel* unavailable_ = nullptr;
    bool ready_ = false;
};

}  // namespace dorvane::vexa::frontend
