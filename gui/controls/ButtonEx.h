#pragma once
#include <QColor>
#include <QFont>
#include <QPushButton>
#include <mutex>
#include <optional>
#include <string>

#include "gui/controls/UIMetrics.h"

class QTimer;

// CButtonEx: a push button with its own background colour and font, grey when disabled, a frame
// while the mouse moves over it, its icon (when set) at the left, and either its text or a
// caption pair on two lines.
// CEmbeddedButton: a button whose left press goes straight to a callback and is never pressed.
namespace dorvane::vexa::frontend {

inline constexpr ColorRef kDisabledButtonColor = 0xA0A0A0;
inline constexpr ColorRef kHoverFrameColor = 0xBEBEBE;

class CButtonEx : public QPushButton {
public:
    explicit CButtonEx(QWidget* parent = nullptr);

    void SetColorAndFont(ColorRef background, const std::wstring& face, int height, int weight);
    void SetBackColor(ColorRef background);
    void UseCaptionPair(bool usePair);
    void SetCaptionPair(const std::wstring& upper, const std::wstring& lower);
    void EnableAndRepaint(bool enable);
    bool IsHovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::mutex mutex_;
    std::optional<QColor> background_;
    std::optional<QFont> font_;
    bool hovering_ = false;
    bool drawWindowText_ = true;
    int enabled_ = 1;
    std::wstring upper_, lower_;
    QTimer* hoverTimer_;
};

class CEmbeddedButton : public QPushButton {
public:
    class CallbackHandler {
    public:
        virtual ~CallbackHandler() = default;
        virtual void OnClicked(QWidget* /*button*/) {}
    };
    explicit CEmbeddedButton(CallbackHandler* handler, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CallbackHandler* handler_;
};

}  // namespace dorvane::vexa::frontend
