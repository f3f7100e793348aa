// Draws the program's pictures, the 216 x 121 logo of the window, the desktop icon and the icon of
// the EDI log file type, and writes them as PNG files with QImage. Run at build time, so the
// pictures come from this source and nowhere else.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QString>

namespace {

// Channels are fractions from 0 to 1 and carry no opacity; the drawing calls take that as a
// separate `alpha`.
struct Colour {
    float r, g, b;
};

// Unpacks 0xRRGGBB and ignores higher bits. For 0xffd166 the red byte is 255, green 209 and blue
// 102, giving about 1.0, 0.82 and 0.4.
constexpr Colour Rgb(unsigned value) {
    return {static_cast<float>((value >> 16) & 0xFFu) / 255.0f,
            static_cast<float>((value >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(value & 0xFFu) / 255.0f};
}

// A picture drawn at kScale times its size in each direction, then averaged down, so that edges
// come out smooth without any anti-aliasing logic in the shapes themselves.
class Canvas {
public:
    // Each picture pixel is a block of 4 x 4 samples, so a pixel on a shape's edge can take 17
    // levels of coverage, from 0 to 16 samples.
    static constexpr int kScale = 4;

    // All samples start at zero, which is fully transparent black. A drawing that never fills its
    // background therefore keeps a transparent surround. The 216 x 121 logo holds 864 x 484
    // samples.
    Canvas(int width, int height)
        : width_(width), height_(height),
          pixels_(static_cast<std::size_t>(width * kScale * height * kScale)) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints every sample whose centre (in picture pixels) satisfies `inside`.
    template <class Inside>
    void Paint(float x0, float y0, float x1, float y1, Colour colour, float alpha, Inside inside) {
        // The box is widened outwards to whole samples and cut to the canvas, so shapes may reach
        // past the picture's edges without writing outside `pixels_`. `inside` is asked only
        // within this box, so a caller whose box is too small gets a clipped shape.
        const int sx0 = std::max(0, static_cast<int>(std::floor(x0 * kScale)));
        const int sy0 = std::max(0, static_cast<int>(std::floor(y0 * kScale)));
        const int sx1 = std::min(width_ * kScale, static_cast<int>(std::ceil(x1 * kScale)));
        const int sy1 = std::min(height_ * kScale, static_cast<int>(std::ceil(y1 * kScale)));
        for (int sy = sy0; sy < sy1; ++sy) {
            for (int sx = sx0; sx < sx1; ++sx) {
                // Samples are tested at their centres: sample 0 lies at 0.125 and sample 3 at
                // 0.875 of the first pixel.
                const float x = (static_cast<float>(sx) + 0.5f) / kScale;
                const float y = (static_cast<float>(sy) + 0.5f) / kScale;
                if (inside(x, y)) {
                    Blend(Sample(sx, sy), colour, alpha);
                }
            }
        }
    }

    // Overwrites every sample with an opaque colour instead of blending, so it must come before
    // any other shape.
    void VerticalGradient(Colour top, Colour bottom) {
        // Dividing by the last row's index, not the row count, makes the final row exactly
        // `bottom`: with 484 sample rows, t runs from 0/483 to 483/483.
        const float rows = static_cast<float>(height_ * kScale - 1);
        for (int sy = 0; sy < height_ * kScale; ++sy) {
            const float t = static_cast<float>(sy) / rows;
            const Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                           top.b + (bottom.b - top.b) * t};
            for (int sx = 0; sx < width_ * kScale; ++sx) {
                Sample(sx, sy) = {c.r, c.g, c.b, 1.0f};
            }
        }
    }

    // The test accepts everything, so the box alone decides the shape. Its edges therefore snap
    // outwards to quarter pixels: a left edge at 0.3 starts painting at 0.25.
    void Rect(float x0, float y0, float x1, float y1, Colour colour, float alpha = 1.0f) {
        Paint(x0, y0, x1, y1, colour, alpha, [](float, float) { return true; });
    }

    void Disc(float cx, float cy, float radius, Colour colour, float alpha = 1.0f) {
        Paint(cx - radius, cy - radius, cx + radius, cy + radius, colour, alpha,
              [=](float x, float y) {
                  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
              });
    }

    // Paints the samples no farther than half the width from the segment, which gives round ends
    // reaching half a width past both end points.
    void Line(float x0, float y0, float x1, float y1, float width, Colour colour,
              float alpha = 1.0f) {
        const float half = width / 2.0f;
        const float dx = x1 - x0;
        const float dy = y1 - y0;
        // The lower bound avoids dividing by zero when both ends coincide; the line then becomes a
        // disc of diameter `width`.
        const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
        Paint(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
              std::max(y0, y1) + half, colour, alpha, [=](float x, float y) {
                  // `t` is the position along the segment of the point nearest the sample.
                  // Clamping it to 0..1 makes samples beyond an end measure their distance to that
                  // end, not to the endless line.
                  const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0f, 1.0f);
                  const float px = x0 + t * dx - x;
                  const float py = y0 + t * dy - y;
                  return px * px + py * py <= half * half;
              });
    }

    // A ring segment around (cx, cy) between two angles in degrees, 0 pointing right.
    void Arc(float cx, float cy, float radius, float fromDegrees, float toDegrees, float width,
             Colour colour, float alpha = 1.0f) {
        const float half = width / 2.0f;
        const float from = fromDegrees * std::numbers::pi_v<float> / 180.0f;
        const float to = toDegrees * std::numbers::pi_v<float> / 180.0f;
        const float outer = radius + half;
        Paint(cx - outer, cy - outer, cx + outer, cy + outer, colour, alpha, [=](float x, float y) {
            const float distance = std::hypot(x - cx, y - cy);
            // Picture y grows downwards, so `cy - y` makes positive angles point up. The result
            // lies between -180 and 180 degrees, so `fromDegrees` must not exceed `toDegrees`, and
            // a segment that crosses the left-pointing direction cannot be given as one call.
            const float angle = std::atan2(cy - y, x - cx);
            return std::abs(distance - radius) <= half && angle >= from && angle <= to;
        });
    }

    // A quadratic curve from (x0, y0) to (x2, y2) pulled towards (x1, y1).
    void Curve(float x0, float y0, float x1, float y1, float x2, float y2, float width,
               Colour colour, float alpha = 1.0f) {
        // The curve is approximated by 24 straight pieces between 25 points, both ends included.
        constexpr int kSteps = 24;
        std::vector<std::array<float, 2>> points;
        for (int i = 0; i <= kSteps; ++i) {
            const float t = static_cast<float>(i) / kSteps;
            const float u = 1.0f - t;
            // The weights sum to 1, and the middle point is a quarter of each end plus half of the
            // pulling point. For (60, 86), (88, 58), (108, 70) that is (86, 68), so the curve
            // bends towards the pulling point without reaching it.
            points.push_back({u * u * x0 + 2 * u * t * x1 + t * t * x2,
                              u * u * y0 + 2 * u * t * y1 + t * t * y2});
        }
        // One pass over the whole curve so that overlapping segments are not blended twice.
        float minX = x0, minY = y0, maxX = x0, maxY = y0;
        // The box is taken from the computed points and not from the pulling point, which usually
        // lies off the curve and would only add samples to test.
        for (const auto& p : points) {
            minX = std::min(minX, p[0]);
            minY = std::min(minY, p[1]);
            maxX = std::max(maxX, p[0]);
            maxY = std::max(maxY, p[1]);
        }
        const float half = width / 2.0f;
        // Capturing by reference is enough here because Paint runs the test before it returns and
        // keeps no copy of it.
        Paint(minX - half, minY - half, maxX + half, maxY + half, colour, alpha,
              [&](float x, float y) {
                  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                      const float ax = points[i][0], ay = points[i][1];
                      const float dx = points[i + 1][0] - ax, dy = points[i + 1][1] - ay;
                      const float l2 = std::max(dx * dx + dy * dy, 1e-6f);
                      const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0f, 1.0f);
                      const float px = ax + t * dx - x, py = ay + t * dy - y;
                      if (px * px + py * py <= half * half) {
                          return true;
                      }
                  }
                  return false;
              });
    }

    // Clears every sample outside a rounded square to full transparency.
    void RoundCorners(float radius) {
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        for (int sy = 0; sy < height_ * kScale; ++sy) {
            for (int sx = 0; sx < width_ * kScale; ++sx) {
                const float x = (static_cast<float>(sx) + 0.5f) / kScale;
                const float y = (static_cast<float>(sy) + 0.5f) / kScale;
                // (cx, cy) is the nearest point of the rectangle inset by `radius`. On a 128-pixel
                // square with radius 22, the point (1, 1) is measured from (22, 22), and 882 > 484
                // clears it; next to a straight side the distance never exceeds the radius. The
                // radius must not be more than half of either side, or the clamp's limits cross.
                const float cx = std::clamp(x, radius, w - radius);
                const float cy = std::clamp(y, radius, h - radius);
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) {
                    // Overwrites instead of blending, so this has to be the last drawing step: a
                    // shape painted afterwards would make the corner visible again.
                    Sample(sx, sy) = {0, 0, 0, 0};
                }
            }
        }
    }

    // The picture at its own size, 8 bits a channel: RGB, or RGBA when `withAlpha`.
    std::vector<std::uint8_t> Pixels(bool withAlpha) const {
        std::vector<std::uint8_t> out;
        constexpr float kSamples = kScale * kScale;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                for (int sy = y * kScale; sy < (y + 1) * kScale; ++sy) {
                    for (int sx = x * kScale; sx < (x + 1) * kScale; ++sx) {
                        const Rgba& s = pixels_[Index(sx, sy)];
                        // Colours are weighted by opacity so that cleared samples, which are
                        // black, do not darken the edge. With 4 of 16 samples opaque, the pixel
                        // keeps their full colour and gets an alpha of 0.25, stored as 64.
                        r += s.r * s.a;
                        g += s.g * s.a;
                        b += s.b * s.a;
                        a += s.a;
                    }
                }
                // A pixel with no opaque sample would divide by zero; using 1 instead stores it as
                // black with zero alpha.
                const float coverage = a > 0 ? a : 1.0f;
                out.push_back(ToByte(r / coverage));
                out.push_back(ToByte(g / coverage));
                out.push_back(ToByte(b / coverage));
                if (withAlpha) {
                    out.push_back(ToByte(a / kSamples));
                }
            }
        }
        return out;
    }

private:
    struct Rgba {
        float r = 0, g = 0, b = 0, a = 0;
    };

    // Rounds to the nearest byte after limiting the value, so small floating-point overshoots
    // cannot wrap round: 0.5 becomes 128 and anything above 1 becomes 255.
    static std::uint8_t ToByte(float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }

    // Mixes the new colour over the old sample. The colour sum suits a sample that is already
    // opaque, or an `alpha` of 1, so translucent shapes belong on top of an opaque background, as
    // in the three drawings below.
    static void Blend(Rgba& dst, Colour c, float alpha) {
        dst.r = c.r * alpha + dst.r * (1 - alpha);
        dst.g = c.g * alpha + dst.g * (1 - alpha);
        dst.b = c.b * alpha + dst.b * (1 - alpha);
        dst.a = alpha + dst.a * (1 - alpha);
    }

    // Samples are stored row by row. Takes sample coordinates, not pixel ones, and does no range
    // check; callers keep within the canvas.
    std::size_t Index(int sx, int sy) const {
        return static_cast<std::size_t>(sy) * static_cast<std::size_t>(width_ * kScale) +
               static_cast<std::size_t>(sx);
    }
    Rgba& Sample(int sx, int sy) { return pixels_[Index(sx, sy)]; }

    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// A 5 x 7 capital letter, one string of five cells per row, '#' for ink.
struct Glyph {
    char letter;
    std::array<std::string_view, 7> rows;
};

// Holds just the twelve letters that TORVIX, STATISTIQUES and EDI need. Any new wording needs its
// missing letters added here, since Text leaves a blank space for a letter it cannot find.
constexpr std::array kGlyphs = {
    Glyph{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    Glyph{'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    Glyph{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    Glyph{'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    Glyph{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    Glyph{'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    Glyph{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    Glyph{'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    Glyph{'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
};

// Gaps are counted between letters only, not after the last one. TORVIX with cell 4 and gap 4 is 6
// * 20 + 5 * 4 = 140 wide. The text must not be empty, or the result is minus one gap.
float TextWidth(std::string_view text, float cell, float gap) {
    const float n = static_cast<float>(text.size());
    return n * 5 * cell + (n - 1) * gap;
}

// (x, y) is the top left corner of the first letter, and each inked cell becomes one opaque
// square.
void Text(Canvas& canvas, float x, float y, std::string_view text, float cell, float gap,
          Colour colour) {
    for (const char letter : text) {
        const auto glyph = std::find_if(kGlyphs.begin(), kGlyphs.end(),
                                        [letter](const Glyph& g) { return g.letter == letter; });
        if (glyph != kGlyphs.end()) {
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (glyph->rows[static_cast<std::size_t>(row)]
                                   [static_cast<std::size_t>(column)] == '#') {
                        const float cx = x + static_cast<float>(column) * cell;
                        const float cy = y + static_cast<float>(row) * cell;
                        canvas.Rect(cx, cy, cx + cell, cy + cell, colour);
                    }
                }
            }
        }
        // Advances for unknown letters too, so the text keeps the width TextWidth gives.
        x += 5 * cell + gap;
    }
}

// The sky, station and home colours are shared by all three drawings, so a change here shows in
// each of them. `kSkyTop` also serves as the dark rim around the discs and as the ink of "EDI".
constexpr Colour kSkyTop = Rgb(0x0d2440);
constexpr Colour kSkyBottom = Rgb(0x1d4e7a);
constexpr Colour kGrid = Rgb(0x5b8fc0);
constexpr Colour kHill = Rgb(0x0a1b30);
constexpr Colour kMetal = Rgb(0xe8eef5);
constexpr Colour kWave = Rgb(0x7fdbff);
constexpr Colour kStation = Rgb(0xffd166);
constexpr Colour kHome = Rgb(0xf4a261);
constexpr Colour kWhite = Rgb(0xffffff);
constexpr Colour kPale = Rgb(0xcfe3f5);

// A Yagi antenna on its mast: boom from `left` to `right` at height `boomY`, `elements` dipoles.
void Antenna(Canvas& c, float mastX, float mastBottom, float left, float right, float boomY,
             float size) {
    c.Line(mastX, mastBottom, mastX, boomY, 1.6f * size, kMetal);
    c.Line(left, boomY, right, boomY, 1.1f * size, kMetal);
    constexpr int kElements = 7;
    for (int i = 0; i < kElements; ++i) {
        const float t = static_cast<float>(i) / (kElements - 1);
        // The first and last elements stand 2 * size in from the boom's ends. In the logo the boom
        // runs from 20 to 64, so the elements stand from 22 to 62.
        const float x = left + 2 * size + t * (right - left - 4 * size);
        // Half lengths shrink from 9 to 5.5 times `size` from left to right, so the antenna tapers
        // towards the side where Waves is drawn.
        const float half = (9.0f - 3.5f * t) * size;
        c.Line(x, boomY - half, x, boomY + half, 0.9f * size, kMetal);
    }
}

void Waves(Canvas& c, float x, float y, float size) {
    for (int i = 0; i < 3; ++i) {
        c.Arc(x, y, (6.0f + 5.0f * static_cast<float>(i)) * size, -38, 38, 1.2f * size, kWave,
              0.9f - 0.22f * static_cast<float>(i));
    }
}

// Later shapes cover earlier ones, so the order runs from the background to the text. The scene
// takes the upper 73 rows; the name and subtitle stand below it.
Canvas DrawLogo() {
    Canvas c(216, 121);
    c.VerticalGradient(kSkyTop, kSkyBottom);
    // The locator grid the contacts are counted in.
    for (float x = 9; x < 216; x += 18) {
        c.Line(x, 0, x, 72, 0.6f, kGrid, 0.30f);
    }
    for (float y = 6; y < 72; y += 12) {
        c.Line(0, y, 216, y, 0.6f, kGrid, 0.30f);
    }
    // A hill for the portable station.
    c.Paint(0, 40, 216, 73, kHill, 1.0f, [](float x, float y) {
        // A bell curve: at x = 40 the hill rises to y = 58, and far from it the ground levels out
        // at 70. The mast's foot at y = 60 is therefore set just into the hilltop.
        const float d = (x - 40) / 38;
        return y >= 70 - 12 * std::exp(-d * d);
    });
    c.Line(0, 72.5f, 216, 72.5f, 1.0f, kHome);

    Antenna(c, 40, 60, 20, 64, 22, 1.0f);
    Waves(c, 66, 22, 1.0f);

    // The stations worked, each joined to the home square by its path.
    constexpr float kHomeX = 100, kHomeY = 50;
    constexpr std::array<std::array<float, 2>, 6> kStations = {
        {{128, 22}, {152, 40}, {170, 14}, {196, 32}, {186, 60}, {140, 62}}};
    for (const auto& s : kStations) {
        // The path is pulled towards a point halfway across and 12 above the higher of its ends,
        // so each one arches upwards. For the station at (196, 32) that point is (148, 20).
        const float mx = (kHomeX + s[0]) / 2;
        const float my = std::min(kHomeY, s[1]) - 12;
        c.Curve(kHomeX, kHomeY, mx, my, s[0], s[1], 0.9f, kWave, 0.65f);
    }
    // A second loop, so that no path crosses a station drawn before it. The larger dark disc
    // leaves a thin rim that sets the station off from the paths.
    for (const auto& s : kStations) {
        c.Disc(s[0], s[1], 2.8f, kSkyTop);
        c.Disc(s[0], s[1], 2.0f, kStation);
    }
    c.Disc(kHomeX, kHomeY, 3.4f, kSkyTop);
    c.Disc(kHomeX, kHomeY, 2.6f, kHome);

    constexpr float kCell = 4, kGap = 4;
    // Rounding puts the cells on whole pixels, which keeps the letters sharp. The name starts at
    // (216 - 140) / 2 = 38, and the subtitle, 82 wide, at 67.
    const float nameX = std::round((216 - TextWidth("TORVIX", kCell, kGap)) / 2);
    // The same word one pixel right and down, drawn first so that it shows as a shadow behind the
    // white letters.
    Text(c, nameX + 1, 78 + 1, "TORVIX", kCell, kGap, kHome);
    Text(c, nameX, 78, "TORVIX", kCell, kGap, kWhite);
    const float subX = std::round((216 - TextWidth("STATISTIQUES", 1, 2)) / 2);
    Text(c, subX, 111, "STATISTIQUES", 1, 2, kPale);
    return c;
}

// Repeats the logo's motifs with thicker strokes and fewer stations. The gradient makes the whole
// square opaque first, and only the final step cuts its corners away.
Canvas DrawIcon() {
    Canvas c(128, 128);
    c.VerticalGradient(kSkyTop, kSkyBottom);
    for (float x = 8; x < 128; x += 16) {
        c.Line(x, 0, x, 128, 1.0f, kGrid, 0.30f);
    }
    for (float y = 8; y < 128; y += 16) {
        c.Line(0, y, 128, y, 1.0f, kGrid, 0.30f);
    }
    c.Paint(0, 80, 128, 128, kHill, 1.0f, [](float x, float y) {
        // The same bell shape as in the logo, with its top at y = 94 under the mast at x = 44 and
        // level ground at 116.
        const float d = (x - 44) / 46;
        return y >= 116 - 22 * std::exp(-d * d);
    });
    Antenna(c, 44, 100, 12, 76, 34, 2.2f);
    Waves(c, 80, 34, 2.0f);
    c.Curve(60, 86, 88, 58, 108, 70, 2.0f, kWave, 0.7f);
    c.Curve(60, 86, 84, 84, 104, 102, 2.0f, kWave, 0.7f);
    c.Disc(108, 70, 5.5f, kSkyTop);
    c.Disc(108, 70, 4.0f, kStation);
    c.Disc(104, 102, 5.5f, kSkyTop);
    c.Disc(104, 102, 4.0f, kStation);
    c.Disc(60, 86, 6.5f, kSkyTop);
    c.Disc(60, 86, 5.0f, kHome);
    c.RoundCorners(22);
    return c;
}

constexpr Colour kPaper = Rgb(0xf7f9fc);
constexpr Colour kPaperEdge = Rgb(0x8a9bb0);
constexpr Colour kFold = Rgb(0xc9d6e3);
constexpr Colour kInk = Rgb(0x9aa9ba);

// The icon of an EDI log file: a sheet with a folded corner, a few header lines, the worked
// stations on a patch of locator grid, and "EDI". Drawn on a 128-unit square scaled to `size`
// pixels, so that every size has the same shapes.
Canvas DrawLogIcon(int size) {
    Canvas c(size, size);
    // Converts design units to pixels. Coordinates, widths and radii passed to the canvas must all
    // be multiplied by it, or the shape shifts at sizes other than 128.
    const float s = static_cast<float>(size) / 128.0f;
    constexpr float kLeft = 20, kTop = 6, kRight = 108, kBottom = 122, kCorner = 26;
    // Inside the sheet, its top right corner cut off along the fold.
    const auto sheet = [=](float grow) {
        // Returns a test for the sheet enlarged by `grow` units. It captures by value, so it stays
        // valid after `sheet` returns. The last condition cuts the corner: with no growth at size
        // 128, (100, 10) is outside because 18 > 4, while (100, 30) is inside because 18 <= 24.
        return [=](float x, float y) {
            const float left = (kLeft - grow) * s, top = (kTop - grow) * s;
            const float right = (kRight + grow) * s, bottom = (kBottom + grow) * s;
            const float cornerX = right - kCorner * s;
            return x >= left && x <= right && y >= top && y <= bottom &&
                   (x - cornerX) <= (y - top) + grow * s;
        };
    };
    // The enlarged sheet goes first in the edge colour; the paper then covers all but a narrow
    // border. Samples outside both stay transparent.
    c.Paint(0, 0, static_cast<float>(size), static_cast<float>(size), kPaperEdge, 1.0f,
            sheet(2.0f));
    c.Paint(0, 0, static_cast<float>(size), static_cast<float>(size), kPaper, 1.0f, sheet(0.0f));
    // The folded flap.
    c.Paint((kRight - kCorner) * s, kTop * s, kRight * s, (kTop + kCorner) * s, kFold, 1.0f,
            [=](float x, float y) { return (x - (kRight - kCorner) * s) <= (y - kTop * s); });
    c.Line((kRight - kCorner) * s, kTop * s, (kRight - kCorner) * s, (kTop + kCorner) * s, 1.5f * s,
           kPaperEdge);
    c.Line((kRight - kCorner) * s, (kTop + kCorner) * s, kRight * s, (kTop + kCorner) * s, 1.5f * s,
           kPaperEdge);

    // The header's lines.
    for (int i = 0; i < 3; ++i) {
        const float y = (20.0f + 9.0f * static_cast<float>(i)) * s;
        // The lines end at 74, 78 and 66 units, all short of the fold, which starts at 82.
        const float right = (i == 0 ? 74.0f : 90.0f - 12.0f * static_cast<float>(i)) * s;
        c.Line(30 * s, y, right, y, 3.5f * s, kInk);
    }

    // The contacts on their grid, in the colours of the program's icon.
    constexpr float kGridTop = 48, kGridBottom = 94;
    c.Rect(30 * s, kGridTop * s, 98 * s, kGridBottom * s, kSkyBottom);
    // Steps of 11.33 across and 11.5 down divide the 68 x 46 patch into six columns and four rows.
    for (float x = 30 + 11.33f; x < 98; x += 11.33f) {
        c.Line(x * s, kGridTop * s, x * s, kGridBottom * s, 1.0f * s, kGrid, 0.45f);
    }
    for (float y = kGridTop + 11.5f; y < kGridBottom; y += 11.5f) {
        c.Line(30 * s, y * s, 98 * s, y * s, 1.0f * s, kGrid, 0.45f);
    }
    c.Curve(46 * s, 82 * s, 62 * s, 56 * s, 86 * s, 60 * s, 2.0f * s, kWave, 0.8f);
    c.Curve(46 * s, 82 * s, 70 * s, 80 * s, 88 * s, 84 * s, 2.0f * s, kWave, 0.8f);
    // These are the end points of the two curves above; moving a station means changing both
    // places.
    for (const auto& [x, y] : {std::array<float, 2>{86, 60}, std::array<float, 2>{88, 84}}) {
        c.Disc(x * s, y * s, 4.5f * s, kSkyTop);
        c.Disc(x * s, y * s, 3.2f * s, kStation);
    }
    c.Disc(46 * s, 82 * s, 5.5f * s, kSkyTop);
    c.Disc(46 * s, 82 * s, 4.0f * s, kHome);

    constexpr float kCell = 3.4f, kGap = 3.4f;
    // Centred in design units and scaled only when drawn: the word is 57.8 wide, so it starts at
    // 35.1.
    const float textX = (128 - TextWidth("EDI", kCell, kGap)) / 2;
    Text(c, textX * s, 99 * s, "EDI", kCell * s, kGap * s, kSkyTop);
    return c;
}

// The picture as a QImage: 24-bit RGB, or RGBA (not premultiplied) with its alpha channel, so
// that the PNG holds the very bytes Canvas::Pixels gives.
QImage ToImage(const Canvas& canvas, bool withAlpha) {
    const std::vector<std::uint8_t> pixels = canvas.Pixels(withAlpha);
    const std::size_t rowBytes = static_cast<std::size_t>(canvas.Width()) * (withAlpha ? 4 : 3);
    QImage image(canvas.Width(), canvas.Height(),
                 withAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // Copied row by row because QImage pads each row to a multiple of four bytes, while `pixels`
    // has no padding. At 3 bytes a pixel, a width of 217 needs 651 bytes but takes 652 in the
    // image.
    for (int row = 0; row < canvas.Height(); ++row) {
        std::memcpy(image.scanLine(row), pixels.data() + static_cast<std::size_t>(row) * rowBytes,
                    rowBytes);
    }
    return image;
}

// Names the format explicitly, so the file's extension does not matter. Gives false when the file
// cannot be written; the folder must already exist.
bool Write(const std::string& path, const QImage& image) {
    return image.save(QString::fromStdString(path), "PNG");
}

} // namespace

// Exit codes: 0 when everything was written, 1 when a picture could not be written, 2 for wrong
// arguments.
int main(int argc, char** argv) {
    // torvix_make_images --log-icon SIZE FILE: the file type's icon at SIZE x SIZE pixels.
    if (argc == 4 && std::string_view(argv[1]) == "--log-icon") {
        // Text that is not a number gives 0 here, which the range check then refuses.
        const int size = std::atoi(argv[2]);
        if (size < 16 || size > 512) {
            std::fprintf(stderr, "%s: icon size out of range: %s\n", argv[0], argv[2]);
            return 2;
        }
        if (!Write(argv[3], ToImage(DrawLogIcon(size), true))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER | --log-icon SIZE FILE\n", argv[0]);
        return 2;
    }
    // The pictures are written in turn and the first failure stops the run, so when the icon
    // fails, the logo written before it stays in the folder.
    const std::string folder = argv[1];
    // The logo is 24-bit colour (RGB, no alpha); the icon has transparent corners.
    if (!Write(folder + "/logo.png", ToImage(DrawLogo(), false)) ||
        !Write(folder + "/torvix-statistiques.png", ToImage(DrawIcon(), true))) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
