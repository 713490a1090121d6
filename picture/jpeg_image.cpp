#include "jpeg_image.h"

#include "base/error.h"
#include "base/pages.h"

#include <QList>
#include <QPainter>
#include <QSysInfo>

#include <algorithm>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace picture {
namespace {

// libjpeg reports an error by calling error_exit, which must not return. We
// leave through longjmp rather than an exception, because an exception would
// have to unwind libjpeg's C frames.
struct ErrorManager {
    jpeg_error_mgr pub; // first member, so that libjpeg's err pointer is ours
    std::jmp_buf jump;
};

[[noreturn]] void leavePass(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings (damaged entropy data, data that ends before its EOI marker) and
// trace messages are dropped so that decoding goes on to the end.
void dropMessage(j_common_ptr, int) { }
void dropOutput(j_common_ptr) { }

// Lives outside the function that calls setjmp: libjpeg changes it between
// setjmp and longjmp, and only then is it certain to be intact afterwards.
struct Decoder {
    jpeg_decompress_struct info {}; // zeroed, so destroying it before create is harmless
    ErrorManager errors {};
};

// The set-up that both passes share; the caller has set the jump target.
void setUp(Decoder& decoder, const QByteArray& data)
{
    decoder.info.err = jpeg_std_error(&decoder.errors.pub);
    decoder.errors.pub.error_exit = leavePass;
    decoder.errors.pub.emit_message = dropMessage;
    decoder.errors.pub.output_message = dropOutput;
    jpeg_create_decompress(&decoder.info);
    // An empty buffer is libjpeg's JERR_INPUT_EMPTY; a buffer that runs out
    // gets a fake EOI marker and a warning.
    jpeg_mem_src(&decoder.info, reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decoder.info, TRUE);
}

// Runs `pass` after the set-up and destroys the decompression object however
// the pass ends. Between setjmp and libjpeg's calls nothing may own a
// resource: longjmp runs no destructors.
template <typename Pass>
void runPass(Decoder& decoder, const QByteArray& data, Pass pass)
{
    if (setjmp(decoder.errors.jump) == 0) {
        setUp(decoder, data);
        pass(decoder.info);
        jpeg_destroy_decompress(&decoder.info);
        return;
    }
    const int code = decoder.errors.pub.msg_code;
    jpeg_destroy_decompress(&decoder.info);
    if (code == JERR_OUT_OF_MEMORY)
        base::outOfMemory(); // not a fault of the picture
    throw base::Error("EJPEG", "JPEG error #" + std::to_string(code));
}

// A greyscale colormap has one row, which stands for red, green and blue.
QList<QRgb> paletteOf(const jpeg_decompress_struct& info)
{
    const JSAMPARRAY map = info.colormap;
    const bool grey = info.out_color_components == 1;
    QList<QRgb> palette(info.actual_number_of_colors);
    for (int i = 0; i < info.actual_number_of_colors; ++i)
        palette[i] = qRgb(map[0][i], map[grey ? 0 : 1][i], map[grey ? 0 : 2][i]);
    return palette;
}

// JCS_RGB's values in the byte order of Format_RGB32, alpha byte set to 0xFF
// as Qt requires there.
constexpr J_COLOR_SPACE rgb32Space =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;

constexpr QRgb navy = qRgb(0, 0, 128);

// A classic 8-bit desktop's palette keeps 20 of its 256 entries for the
// static colours that frames, menus and other windows are drawn in; the
// picture takes the other 236, so that showing it changes none of those.
constexpr int paletteColours = 236;

} // namespace

JpegImage::JpegImage(QByteArray data, int screenBitsPerPixel)
    : m_data(std::move(data))
    , m_screenBitsPerPixel(screenBitsPerPixel)
{
    // An empty picture has no header to read. It measures 0 × 0, and its
    // first draw reports the decoder's error like any other failed decode.
    if (m_data.isEmpty())
        return;
    Decoder decoder;
    runPass(decoder, m_data, [this](jpeg_decompress_struct& info) {
        m_width = static_cast<int>(info.image_width);
        m_height = static_cast<int>(info.image_height);
        m_grey = info.out_color_space == JCS_GRAYSCALE;
    });
}

void JpegImage::prepareBitmap()
{
    if (m_decodeCount != 0 || !m_bitmap.isNull())
        return;
    m_bitmap = makeBitmap(m_width, m_height);
    // Made ahead of the paint, the colour bitmap (mapped by makeBitmap()) is
    // also written over once, for the reason base/pages.h gives at
    // writeAhead(): navy, as a failed decode leaves the rows it did not
    // reach. The palette one is written already.
    if (m_bitmap.format() == QImage::Format_RGB32)
        m_bitmap.fill(navy);
}

QImage JpegImage::makeBitmap(int width, int height) const
{
    // The colour rows are left for the decoder to fill; decode() makes the
    // ones a failed decode did not reach navy, so a good decode writes each
    // pixel once. The palette bitmap starts as index 0, navy until the
    // palette is known.
    QImage bitmap(width, height, usesPalette() ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    base::mapForWriting(bitmap);
    if (usesPalette()) {
        bitmap.setColorTable({ navy });
        bitmap.fill(0u);
    }
    return bitmap;
}

void JpegImage::draw(QPainter& painter, QPoint topLeft)
{
    if (m_decodeCount == 0)
        decode();
    painter.drawImage(topLeft, m_bitmap);
}

void JpegImage::decode()
{
    // Counted before decoding: a decode that fails is not tried again.
    ++m_decodeCount;
    int rowsDecoded = 0;
    try {
        decodeRows(rowsDecoded);
    } catch (const base::Error&) {
        // Rows the decode did not reach show navy, never stale memory.
        if (m_bitmap.format() == QImage::Format_RGB32) {
            for (int y = rowsDecoded; y < m_bitmap.height(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(m_bitmap.scanLine(y)), m_bitmap.width(), navy);
        }
        throw;
    }
}

void JpegImage::decodeRows(int& rowsDecoded)
{
    Decoder decoder;
    runPass(decoder, m_data, [this, &rowsDecoded](jpeg_decompress_struct& info) {
        info.scale_num = 1;
        info.scale_denom = 1;
        info.do_block_smoothing = TRUE;
        const bool palette = usesPalette();
        if (palette) {
            info.quantize_colors = TRUE;
            info.desired_number_of_colors = paletteColours;
            info.two_pass_quantize = TRUE;
            info.dither_mode = JDITHER_FS;
        }
        // For Y Cb Cr and RGB pictures jpeg_read_header has chosen JCS_RGB
        // already; asking for it outright makes the others (CMYK, YCCK) an
        // error of libjpeg's on either kind of screen rather than wrong
        // colours. Without a palette the rows go straight into the bitmap, in
        // the layout that repaints without conversion.
        if (!m_grey)
            info.out_color_space = palette ? JCS_RGB : rgb32Space;
        jpeg_calc_output_dimensions(&info);

        // Made (unless prepareBitmap() made it) before jpeg_start_decompress,
        // where a decode fails if it fails before the last row: the missing
        // tables show there, and the palette's first pass and multi-scan
        // files decode everything there.
        const QSize size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
        if (m_bitmap.size() != size)
            m_bitmap = makeBitmap(size.width(), size.height());
        if (m_bitmap.isNull())
            ERREXIT1(&info, JERR_OUT_OF_MEMORY, 0);

        jpeg_start_decompress(&info);
        if (palette)
            m_bitmap.setColorTable(paletteOf(info));
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = m_bitmap.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
            rowsDecoded = static_cast<int>(info.output_scanline);
        }
        jpeg_finish_decompress(&info);
    });
}

} // namespace picture
