// Qt's own floor for this window: what any Qt Widgets program must spend to
// show the same picture, for compare.py to start next to the resistor program
// and the bare window. A QApplication with one plain QWidget, the window's
// title, a 32 x 32 icon made in memory (xfwm4 maps a window without one
// slower, as it renders a default icon first), and the same JPEG, embedded
// uncompressed and decoded with libjpeg (JDCT_ISLOW, as ours) on the first
// paint into a 32-bit image that this and every later paint draws. No
// controls, no menu bar, no fonts of its own, no image plugins. It takes no
// arguments; it ends with exit code 0 when its window is closed.

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QWidget>

#include <cstdio>
#include <jpeglib.h>

namespace {

class Picture : public QWidget {
public:
    Picture()
    {
        setWindowTitle(QStringLiteral("Омничи - Резистор"));
        move(198, 108);
        resize(587, 404);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            m_image = decode();
        QPainter(this).drawImage(QPoint(0, 0), m_image);
    }

private:
    static QImage decode()
    {
        const QResource file(QStringLiteral(":/background.jpg"));
        jpeg_decompress_struct info {};
        jpeg_error_mgr errors {};
        info.err = jpeg_std_error(&errors); // a broken picture ends the program: it is ours
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        QImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                     QImage::Format_RGB32);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return image;
    }

    QImage m_image;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(qRgb(0, 0, 128));
    application.setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    Picture window;
    window.show();
    return QApplication::exec();
}
