#pragma once

// Small JPEG files made with libjpeg inside the tests, and a bare libjpeg
// decode with the picture class's settings to compare the class against.

#include <QByteArray>
#include <QImage>
#include <QList>

#include <QString>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

struct Encoding {
    int components = 3; // 1 greyscale, 3 Y Cb Cr, 4 CMYK
    int lumaH = 1; // Y's sampling factors; chroma is always 1 by 1
    int lumaV = 1;
    bool progressive = false;
    int restartRows = 0;
    int quality = 90;
};

// Gradients with hard edges, so that a wrong row, column or channel shows.
inline QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = (x / 5 + y / 3) % 2 == 0;
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, edge ? 220 : 30));
        }
    return image;
}

inline QByteArray encode(const QImage& picture, const Encoding& encoding = {})
{
    const bool cmyk = encoding.components == 4;
    // CMYK takes the four bytes of RGBX as its inks.
    const QImage rgb = picture.convertToFormat(cmyk ? QImage::Format_RGBX8888 : QImage::Format_RGB888);
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    if (encoding.components == 1)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    info.comp_info[0].h_samp_factor = encoding.lumaH;
    info.comp_info[0].v_samp_factor = encoding.lumaV;
    for (int c = 1; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (encoding.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = encoding.restartRows;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

// What a bare decode with the settings of the picture's full decode gives:
// JCS_RGB (or grey) as jpeg_read_header chose it, full size, block smoothing,
// and the palette settings when asked for. Warnings are counted, not shown.
struct Decoded {
    QImage image; // RGB32, or Indexed8 with libjpeg's colormap; navy where not reached
    int rowsRead = 0;
    int warnings = 0;
    int errorCode = 0; // libjpeg's message code of the error that ended it
};

namespace detail {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Owned by the caller of the function that calls setjmp, so that longjmp
// leaves it intact and skips no destructor.
struct BareDecode {
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    std::vector<unsigned char> row;
    Decoded result;
};

[[noreturn]] inline void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

inline void quiet(j_common_ptr) { }

inline void run(BareDecode& d, const QByteArray& bytes, bool quantize)
{
    jpeg_decompress_struct& info = d.info;
    info.err = jpeg_std_error(&d.errors.pub);
    d.errors.pub.error_exit = leave;
    d.errors.pub.output_message = quiet;
    if (setjmp(d.errors.jump) != 0) {
        d.result.errorCode = d.errors.pub.msg_code;
        d.result.warnings = static_cast<int>(d.errors.pub.num_warnings);
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = info.scale_denom = 1;
    info.do_block_smoothing = TRUE;
    if (quantize) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = 236;
        info.two_pass_quantize = TRUE;
        info.dither_mode = JDITHER_FS;
    }
    jpeg_calc_output_dimensions(&info);
    const int width = static_cast<int>(info.output_width);
    d.result.image = QImage(width, static_cast<int>(info.output_height),
        quantize ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    d.result.image.fill(quantize ? 0u : qRgb(0, 0, 128));
    d.row.resize(static_cast<size_t>(width * info.output_components));
    jpeg_start_decompress(&info);
    if (quantize) {
        const bool grey = info.out_color_components == 1;
        for (int i = 0; i < info.actual_number_of_colors; ++i)
            d.result.image.setColor(i,
                qRgb(info.colormap[0][i], info.colormap[grey ? 0 : 1][i],
                    info.colormap[grey ? 0 : 2][i]));
    }
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW row = d.row.data();
        jpeg_read_scanlines(&info, &row, 1);
        uchar* line = d.result.image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (quantize) {
                line[x] = d.row[static_cast<size_t>(x)];
                continue;
            }
            const unsigned char* p = &d.row[static_cast<size_t>(x * info.output_components)];
            const bool grey = info.output_components == 1;
            reinterpret_cast<QRgb*>(line)[x] = qRgb(p[0], p[grey ? 0 : 1], p[grey ? 0 : 2]);
        }
        d.result.rowsRead = y + 1;
    }
    jpeg_finish_decompress(&info);
    d.result.warnings = static_cast<int>(d.errors.pub.num_warnings);
    jpeg_destroy_decompress(&info);
}

} // namespace detail

inline Decoded bareDecode(const QByteArray& bytes, bool quantize)
{
    detail::BareDecode d;
    detail::run(d, bytes, quantize);
    return d.result;
}

// Offset of the first marker segment `marker` (the byte after 0xFF), or -1.
inline qsizetype segment(const QByteArray& jpeg, unsigned char marker)
{
    for (qsizetype i = 2; i + 3 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
            return -1;
        const auto kind = static_cast<unsigned char>(jpeg[i + 1]);
        if (kind == marker)
            return i;
        if (kind == 0xDA)
            return -1;
        i += 2 + (static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]));
    }
    return -1;
}

// Empty when `a` and `b` hold the same bytes in their first `rows` rows, the
// alpha byte of RGB32 included.
inline QString difference(const QImage& a, const QImage& b, int rows)
{
    if (a.format() != b.format() || a.size() != b.size())
        return QStringLiteral("format or size differs");
    if (a.colorTable() != b.colorTable())
        return QStringLiteral("colour table differs");
    const auto rowBytes = static_cast<size_t>(a.width() * a.depth() / 8);
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    return {};
}

} // namespace fixtures
