#pragma once

#include <QWidget>
#include <memory>

#include "picture/jpeg_image.h"

namespace platform {

// A picture control without a window of its own: draws its picture at the
// picture's own size from its top-left corner, neither stretched nor centred.
// An error while the picture draws itself is shown in the error box and the
// paint goes on.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent);

    void setPicture(std::unique_ptr<picture::JpegImage> picture);
    picture::JpegImage* picture() const { return m_picture.get(); }
    // Makes the picture's bitmap ahead of its first draw (it decodes
    // nothing); see TForm::prepareFirstPaint().
    void prepareFirstPaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<picture::JpegImage> m_picture;
};

} // namespace platform
