// PNG files: the signature, IHDR (8-bit RGBA), a tEXt chunk, the pixels as one zlib stream of stored
// (uncompressed) blocks, each row with filter 0, and IEND. Icons are small; a compressor would buy
// little.
#include <algorithm>
#include <array>

#include "layer/desktop/icon_images.h"

namespace {

uint32_t Crc32(const std::string& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries;
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (char b : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const std::string& bytes)
{
    uint32_t a = 1, b = 0;
    for (char c : bytes) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void AppendBig32(std::string* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string* png, const char* type, const std::string& data)
{
    AppendBig32(png, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    png->append(typed);
    AppendBig32(png, Crc32(typed));
}

}  // namespace

std::string EncodePng(const RgbaImage& image, const std::string& comment)
{
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    AppendBig32(&header, static_cast<uint32_t>(image.width));
    AppendBig32(&header, static_cast<uint32_t>(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filter 0, no interlace
    AppendChunk(&png, "IHDR", header);
    AppendChunk(&png, "tEXt", std::string("Comment") + '\0' + comment);

    std::string rows;
    size_t rowBytes = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back('\0');
        rows.append(reinterpret_cast<const char*>(&image.pixels[y * rowBytes]), rowBytes);
    }
    std::string stream("\x78\x01", 2);
    for (size_t at = 0;; at += 65535) {
        size_t length = std::min<size_t>(65535, rows.size() - at);
        bool last = at + length >= rows.size();
        stream.push_back(last ? '\x01' : '\x00');
        stream.push_back(static_cast<char>(length & 0xFF));
        stream.push_back(static_cast<char>(length >> 8));
        stream.push_back(static_cast<char>(~length & 0xFF));
        stream.push_back(static_cast<char>((~length >> 8) & 0xFF));
        stream.append(rows, at, length);
        if (last)
            break;
    }
    AppendBig32(&stream, Adler32(rows));
    AppendChunk(&png, "IDAT", stream);
    AppendChunk(&png, "IEND", std::string());
    return png;
}
