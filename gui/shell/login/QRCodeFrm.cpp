/*
 * Shows a fetched QR picture and its code text in a dialog window. Create does its work once: it
 * loads the texts, builds and lays out the controls, connects the two buttons, and only then
 * fetches the picture and passes the bytes through DecodeQrPicture. The frame paints whatever the
 * dialog's picture_ member holds at that moment, so a failed fetch or decode leaves it blank while
 * the code text still shows. Both buttons end in short handlers, one opening a page and one
 * closing the dialog.
 */
#include "gui/shell/login/QRCodeFrm.h"

#include <QBuffer>
#include <QByteArray>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/WindowKit.h"
#include "gui/shell/login/LoginDialogBase.h"
#include "gui/shell/login/LoginSideRules.h"
#include "gui/shell/login/WebPageOpener.h"

namespace dorvane::vexa::frontend {
namespace {

using window_kit::Named;

constexpr int kPictureSide = 180;
// The decoder may allocate at most this many megabytes (a side-capped RGBA picture fits).
constexpr int kDecodeAllocationLimitMb = 32;

// Control 1116: the picture stretched over the whole frame.
class PictureFrame final : public QWidget {
public:
    PictureFrame(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
        setFixedSize(kPictureSide, kPictureSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        painter.drawImage(rect(), picture_, picture_.rect());
    }

private:
    // Refers to the dialog's picture_, which is still null when the frame is built and is filled
    // afterwards. A copy taken here would stay empty.
    const QImage& picture_;
};

// A push button whose caption wraps over several lines.
QPushButton* MultiLineButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(parent);
    auto* label = new QLabel(caption, button);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // The mouse goes straight to the button beneath, so a press on the caption is a press on the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(label);
    button->setMinimumHeight(label->sizeHint().height() + 8);
    return button;
}

}  // namespace

QImage DecodeQrPicture(const std::vector<std::uint8_t>& bytes) {
    // The byte cap, 1048576, also keeps the cast to int below in range.
    if (bytes.empty() || bytes.size() > kMaxQrPictureBytes) return {};
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setAllocationLimit(kDecodeAllocationLimitMb);
    // Asked before reading, so an oversized picture is turned away before its pixels are decoded.
    // A format that cannot tell its size up front yields an invalid size and is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxQrPictureSide || size.height() > kMaxQrPictureSide)
        return {};
    QImage image;
    if (!reader.read(&image)) return {};
    // The decoded image is measured again, since it need not match the size announced beforehand.
    if (image.width() > kMaxQrPictureSide || image.height() > kMaxQrPictureSide) return {};
    return image;
}

QRCodeFrm::QRCodeFrm(qmx::ZqSharedPtrT<api::IAgent> agent, WebPageOpener& opener, QWidget* owner)
    : QDialog(owner), agent_(std::move(agent)), opener_(opener) {}

QRCodeFrm::~QRCodeFrm() = default;

QRCodeFrm* QRCodeFrm::Create(const std::wstring& codeText, const std::wstring& pictureAddress) {
    // A second call changes nothing: its code text and address are ignored.
    if (created_) return this;
    created_ = true;
    const QRCodeTexts texts = LoadQRCodeTexts();
    setWindowTitle(QString::fromStdWString(texts.title));
    setFont(login_kit::DialogFaceFont());

    auto* qrCaption =
        Named(new QLabel(QString::fromStdWString(texts.qrCaption), this), kCtlQrCaption);
    auto* frame = Named(new PictureFrame(picture_, this), kCtlQrPicture);
    auto* codeCaption =
        Named(new QLabel(QString::fromStdWString(texts.codeCaption), this), kCtlCodeCaption);
    auto* code = Named(new QLabel(QString::fromStdWString(codeText), this), kCtlCodeText);
    code->setTextFormat(Qt::PlainText);
    code->setWordWrap(true);
    auto* open = Named(MultiLineButton(QString::fromStdWString(texts.openAuthenticator), this),
                       kCtlOpenAuthenticator);
    auto* close = Named(new QPushButton(QString::fromStdWString(texts.close), this), kCtlQrClose);
    close->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(qrCaption);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addWidget(codeCaption);
    layout->addWidget(code);
    layout->addWidget(open);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    setFixedWidth(kPictureSide + 60);
    // A wrapped caption's height depends on its width, so it is measured at 180 + 20 = 200 pixels,
    // inside the window's fixed 240, with 10 more for the margins. This replaces the minimum
    // MultiLineButton took from the size hint.
    open->setMinimumHeight(open->layout()->itemAt(0)->widget()->heightForWidth(kPictureSide + 20) +
                           10);

    connect(open, &QPushButton::clicked, this, [this] { OnDownloadApp(); });
    connect(close, &QPushButton::clicked, this, [this] { done(Accepted); });

    if (agent_) picture_ = DecodeQrPicture(FetchQrPicture(*agent_, pictureAddress));
    adjustSize();
    return this;
}

void QRCodeFrm::OnDownloadApp() {
    OpenAuthenticatorPage(opener_);
}

void QRCodeFrm::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject and hide the window on Escape, so the key is swallowed here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace dorvane::vexa::frontend
