/*
 * Runs libjpeg directly, to decode JPEG bytes into plain rows and to encode test pictures.
 * decode() owns the state and run() fills it; a fatal libjpeg error jumps from leave() back into
 * run(), which records the code and keeps whatever was decoded so far. toImage() then turns such a
 * result into a QImage. segment() walks the marker segments by itself, without libjpeg.
 */
#include "jpeg_reference/jpeg_reference.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// Pixel by pixel: left out of the fuzz target's coverage, whose hooks would
// cost more than the decode and tell the fuzzer nothing.
#if defined(__clang__)
#define JPEG_REFERENCE_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define JPEG_REFERENCE_NO_COVERAGE
#endif

namespace jpeg_reference {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg's err pointer is ours
    std::jmp_buf jump;
    void (*onMessage)(int code);
};

// Owned by the caller of the function that calls setjmp, so that longjmp
// leaves it intact and skips no destructor.
struct Run {
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    std::vector<unsigned char> row;
    Decoded result;
};

// libjpeg requires that error_exit does not return. The jump lands at the setjmp in run(), which
// is still on the stack during every libjpeg call made there.
[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Counts warnings as libjpeg's own does, shows nothing.
void message(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    // libjpeg passes -1 for a warning about corrupt data and 0 or more for trace messages. Only
    // the former are counted, but onMessage gets both.
    if (level < 0)
        ++errors->pub.num_warnings;
    if (errors->onMessage)
        errors->onMessage(errors->pub.msg_code);
}

void run(Run& r, const QByteArray& bytes, const Decoding& decoding)
{
    jpeg_decompress_struct& info = r.info;
    Decoded& d = r.result;
    info.err = jpeg_std_error(&r.errors.pub);
    r.errors.pub.error_exit = leave;
    r.errors.pub.emit_message = message;
    r.errors.onMessage = decoding.onMessage;
    // Must be set before jpeg_create_decompress, which can already raise an error. Destroying is
    // valid even then, because info starts zeroed and libjpeg skips an object without a memory
    // manager. Fields of d written before the jump, such as width and rowsRead, survive because
    // they live in the caller's Run.
    if (setjmp(r.errors.jump) != 0) {
        d.errorCode = r.errors.pub.msg_code;
        d.warnings = static_cast<int>(r.errors.pub.num_warnings);
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    // libjpeg reads from this memory without copying it, so bytes must stay unchanged until the
    // decompressor is destroyed. Empty input raises an error here, with headerRead still false.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    d.headerRead = true;
    d.width = static_cast<int>(info.image_width);
    d.height = static_cast<int>(info.image_height);
    // Read before out_color_space is replaced below: at this point it holds the default that
    // jpeg_read_header chose from the file.
    d.grey = info.out_color_space == JCS_GRAYSCALE;
    if (!decoding.header) {
        info.scale_num = info.scale_denom = 1;
        info.do_block_smoothing = TRUE;
        if (decoding.palette) {
            info.quantize_colors = TRUE;
            // The picture's figure, kept apart from its code; picture/jpeg_image.cpp
            // says why.
            info.desired_number_of_colors = 236;
            info.two_pass_quantize = TRUE;
            info.dither_mode = JDITHER_FS;
        }
        if (!d.grey)
            info.out_color_space = decoding.bgra ? JCS_EXT_BGRA : JCS_RGB;
        // Gives the output size before decompression starts, so that the buffer can be sized. A
        // 48-pixel row takes 48 bytes as indices or grey, 144 as RGB and 192 as BGRA.
        jpeg_calc_output_dimensions(&info);
        d.palette = decoding.palette;
        d.rowBytes = static_cast<int>(info.output_width) * info.output_components;
        const auto rowBytes = static_cast<size_t>(d.rowBytes);
        if (decoding.dropRows)
            r.row.resize(rowBytes);
        else
            d.pixels.resize(rowBytes * info.output_height);
        // With two-pass quantization this call already reads the whole scan to choose the colours,
        // so the colour map is complete only once it returns. An error inside it leaves started
        // false and the map empty.
        jpeg_start_decompress(&info);
        d.started = true;
        if (decoding.palette) {
            // A grey picture has a single colour map row, which then serves as red, green and
            // blue.
            const bool one = info.out_color_components == 1;
            for (int i = 0; i < info.actual_number_of_colors; ++i)
                d.colormap.append(
                    qRgb(info.colormap[0][i], info.colormap[one ? 0 : 1][i], info.colormap[one ? 0 : 2][i]));
        }
        // One row per call keeps rowsRead exact: an error while reading row 10, counted from 0,
        // leaves it at 10. Data cut off inside the scan is not an error to libjpeg; it warns,
        // supplies an end marker and still delivers the remaining rows.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = decoding.dropRows ? r.row.data() : d.pixels.data() + rowBytes * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
            d.rowsRead = static_cast<int>(info.output_scanline);
        }
        jpeg_finish_decompress(&info);
    }
    d.warnings = static_cast<int>(r.errors.pub.num_warnings);
    jpeg_destroy_decompress(&info);
}

} // namespace

Decoded decode(const QByteArray& bytes, const Decoding& decoding)
{
    Run r;
    run(r, bytes, decoding);
    return r.result;
}

QByteArray encode(const QImage& picture, const Encoding& encoding)
{
    const bool cmyk = encoding.components == 4;
    // Both formats have a fixed byte order in memory, whatever the machine's endianness, so their
    // scan lines can go to libjpeg as they are.
    const QImage rgb = picture.convertToFormat(cmyk ? QImage::Format_RGBX8888 : QImage::Format_RGB888);
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The standard error manager prints the message and ends the process on a fatal error, so a
    // caller gets no failed result to check.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate and grow it with malloc; it belongs to
    // this function and is freed after the copy below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Depends on in_color_space and resets the other parameters, so it comes before every setting
    // below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, encoding.quality, TRUE);
    if (encoding.components == 1)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    // Set after the colour space, because jpeg_set_colorspace rewrites the components and their
    // sampling factors.
    info.comp_info[0].h_samp_factor = encoding.lumaH;
    info.comp_info[0].v_samp_factor = encoding.lumaV;
    for (int c = 1; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (encoding.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = encoding.restartRows;
    if (!encoding.jfif)
        info.write_JFIF_header = FALSE;
    if (encoding.dotsPerInch > 0) {
        info.JFIF_major_version = 1;
        info.JFIF_minor_version = 2;
        info.density_unit = 1; // dots per inch
        info.X_density = info.Y_density = static_cast<UINT16>(encoding.dotsPerInch);
    }
    if (!encoding.markers.empty())
        info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&info, TRUE);
    // libjpeg accepts extra markers only after jpeg_start_compress and before the first scan line.
    for (const auto& [marker, payload] : encoding.markers)
        jpeg_write_marker(&info, marker, reinterpret_cast<const JOCTET*>(payload.constData()),
                          static_cast<unsigned>(payload.size()));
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

// Pixel by pixel: left out of the fuzz target's coverage, whose hooks would
// cost more than the conversion and tell the fuzzer nothing.
JPEG_REFERENCE_NO_COVERAGE QImage toImage(const Decoded& d)
{
    // A header-only run leaves rowBytes at 0. A result decoded with dropRows must not be passed
    // in: it counts rows but holds no pixels.
    if (!d.headerRead || d.rowBytes == 0)
        return {};
    QImage image(d.width, d.height, d.palette ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    image.fill(d.palette ? 0u : unreached);
    if (d.palette && d.started)
        image.setColorTable(d.colormap);
    // 144 bytes for 48 pixels make 3 components; 1 means indices or grey.
    const int components = d.rowBytes / d.width;
    for (int y = 0; y < d.rowsRead; ++y) {
        const unsigned char* row = d.pixels.data() + static_cast<size_t>(d.rowBytes) * static_cast<size_t>(y);
        uchar* line = image.scanLine(y);
        for (int x = 0; x < d.width; ++x) {
            if (d.palette) {
                line[x] = row[x];
                continue;
            }
            const unsigned char* p = &row[static_cast<size_t>(x * components)];
            const bool grey = components == 1;
            reinterpret_cast<QRgb*>(line)[x] = qRgb(p[0], p[grey ? 0 : 1], p[grey ? 0 : 2]);
        }
    }
    return image;
}

qsizetype segment(const QByteArray& jpeg, unsigned char marker)
{
    // Starts after the two-byte start-of-image marker; the bound keeps both length bytes readable.
    for (qsizetype i = 2; i + 3 < jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[i]) != 0xFF)
            return -1;
        const auto kind = static_cast<unsigned char>(jpeg[i + 1]);
        if (kind == marker)
            return i;
        // Entropy-coded data follows the scan header, so the walk cannot go on. Testing this after
        // the match still lets a caller look up 0xDA itself.
        if (kind == 0xDA)
            return -1;
        // The length is big-endian and counts its own two bytes but not the marker's: a segment at
        // 2 with length 16 is followed by one at 20.
        i += 2 + (static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]));
    }
    return -1;
}

} // namespace jpeg_reference
