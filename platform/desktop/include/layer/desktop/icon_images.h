// Pictures for the icon theme: the image of a Windows icon file, scaled, written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha per pixel, rows top down
};

// The largest and deepest bitmap image of a .ico file (1, 4, 8, 24 or 32 bits per pixel, its mask
// as the transparency). False, with the reason, when it holds none.
bool DecodeIcon(const std::string& ico, RgbaImage* image, std::string* problem);
// The image at size x size pixels; every pixel the weighted mean of the source area it covers.
RgbaImage ScaleImage(const RgbaImage& image, int size);
// A PNG file of the image (8-bit RGBA), with `comment` in a text chunk.
std::string EncodePng(const RgbaImage& image, const std::string& comment);
