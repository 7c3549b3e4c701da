#pragma once
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "api/include/IAgent.h"

class QLabel;
class QPushButton;

// The modeless second-factor window: the binding code as a QR picture and as text, and a
// button that opens the authenticator app's introduction page. "Close" only hides it; it goes
// with the dialog that made it.
namespace dorvane::vexa::frontend {

class WebPageOpener;

// Decodes a fetched picture; a null image when the bytes are not a picture, are more than
// kMaxQrPictureBytes, or describe a picture wider or taller than kMaxQrPictureSide.
QImage DecodeQrPicture(const std::vector<std::uint8_t>& bytes);

class QRCodeFrm : public QDialog {
public:
    // Not owned: the opener outlives the window. `owner` is the dialog that made it: a window
    // of its owner is not blocked while the owner runs modally, so the user can still use it.
    QRCodeFrm(qmx::ZqSharedPtrT<api::IAgent> agent, WebPageOpener& opener,
              QWidget* owner = nullptr);
    ~QRCodeFrm() override;

    // Builds the window (hidden), shows the code text and fetches the picture
    // through the agent. A picture that cannot be fetched or decoded leaves the frame empty.
    QRCodeFrm* Create(const std::wstring& codeText, const std::wstring& pictureAddress);

    const QImage& Picture() const { return picture_; }
    // The authenticator button.
    void OnDownloadApp();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    WebPageOpener& opener_;
    QImage picture_;
    bool created_ = false;
};

}  // namespace dorvane::vexa::frontend
