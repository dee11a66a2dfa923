// Scaling by area: each target pixel is the mean of the source area it covers, weighted by how much
// of each source pixel lies in it, with the colours weighted by their alpha so that transparent
// pixels lend no colour to their neighbours.
#include <algorithm>
#include <cmath>

#include "layer/desktop/icon_images.h"

RgbaImage ScaleImage(const RgbaImage& image, int size)
{
    RgbaImage scaled;
    scaled.width = size;
    scaled.height = size;
    scaled.pixels.assign((size_t)size * size * 4, 0);
    double stepX = (double)image.width / size;
    double stepY = (double)image.height / size;
    for (int y = 0; y < size; ++y) {
        double top = y * stepY, bottom = (y + 1) * stepY;
        for (int x = 0; x < size; ++x) {
            double left = x * stepX, right = (x + 1) * stepX;
            double sum[4] = {0, 0, 0, 0};
            for (int sy = (int)top; sy < image.height && sy < bottom; ++sy) {
                double wy = std::min(bottom, sy + 1.0) - std::max(top, (double)sy);
                for (int sx = (int)left; sx < image.width && sx < right; ++sx) {
                    double weight = wy * (std::min(right, sx + 1.0) - std::max(left, (double)sx));
                    const uint8_t* pixel = &image.pixels[((size_t)sy * image.width + sx) * 4];
                    double alpha = pixel[3] * weight;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += pixel[c] * alpha;
                    sum[3] += alpha;
                }
            }
            uint8_t* out = &scaled.pixels[((size_t)y * size + x) * 4];
            double area = (right - left) * (bottom - top);
            if (sum[3] > 0) {
                for (int c = 0; c < 3; ++c)
                    out[c] = (uint8_t)std::lround(std::clamp(sum[c] / sum[3], 0.0, 255.0));
            }
            out[3] = (uint8_t)std::lround(std::clamp(sum[3] / area, 0.0, 255.0));
        }
    }
    return scaled;
}
