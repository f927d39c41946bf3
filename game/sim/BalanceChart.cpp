/*
 * Draws a histogram of session balances into a pixel image and can save it as a PNG.
 * DrawBalanceChart sorts a copy of the balances to find the range of the coin axis, counts them
 * into 60 bins, picks a round top for the count axis and then paints from back to front. Painting
 * goes through Canvas, whose Text is itself built from Fill, so clipping is done in one place.
 * Later fills cover earlier ones, which makes the order of the drawing steps part of the result.
 */
#include "game/sim/BalanceChart.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/image/PngFile.h"
#include "game/core/FormatNumber.h"

namespace {
struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb BACKGROUND{250, 248, 242};
constexpr Rgb INK{40, 40, 48};
constexpr Rgb GRID{222, 218, 208};
constexpr Rgb BAR{226, 160, 40};
constexpr Rgb BAR_EDGE{170, 110, 20};
constexpr Rgb START_LINE{200, 40, 40};

// A 5 x 7 pixel font for the few characters the chart writes; each row is
// five bits, the highest bit the leftmost pixel. Lower case is drawn as upper.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph FONT[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// A small painter that owns the image being drawn. Coordinates are pixels with y growing
// downwards.
class Canvas {
public:
    Canvas(int w, int h) : image(w, h) { Fill(0, 0, w, h, BACKGROUND); }

    // The rectangle is half open: x1 and y1 are not painted, so Fill(0, 0, w, h) covers the image
    // exactly. Clipping comes first, so callers may pass coordinates outside the image, and a
    // rectangle that ends up empty or reversed paints nothing.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, image.width), y1 = std::min(y1, image.height);
        const uint32_t pixel = Pixels::Pack(c.r, c.g, c.b, 255);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) image.At(x, y) = pixel;
    }
    // A character takes 6 columns, 5 for the glyph and 1 for the gap, so "BET" at scale 2 is 3 * 6
    // * 2 = 36 pixels wide. The gap after the last character is included.
    static int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale; }
    void Text(int x, int y, const std::string& text, int scale, Rgb c) {
        for (const char raw : text) {
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char can hold.
            const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
            for (const Glyph& g : FONT) {
                if (g.c != ch) continue;
                // The mask 0x10 >> col walks from the highest of the five bits to the lowest, so
                // column 0 is the left edge. A set bit becomes a square of scale by scale pixels.
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.rows[row] & (0x10 >> col))
                            Fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c);
            }
            // The pen moves on even when no glyph matched. That is how spaces work: the font has
            // no entry for them, so they leave a blank cell, as does an unsupported character.
            x += 6 * scale;
        }
    }

    Pixels image;
};

// Rounds to whole coins before shortening, so axis labels carry no fractions of a coin into ToKMB.
std::string Amount(double v) { return FormatNumber::ToKMB(std::round(v)); }
}  // namespace

Pixels DrawBalanceChart(const std::vector<double>& balances, const BalanceChartInfo& info, int width, int height) {
    Canvas canvas(width, height);
    // Margins for the labels around the plot. At the default 960 by 600 the plot runs from x 110
    // to 930 and y 70 to 520, which is 820 by 450 pixels.
    const int left = 110, right = width - 30, top = 70, bottom = height - 80;

    std::vector<double> sorted = balances;
    std::sort(sorted.begin(), sorted.end());
    double lo = sorted.empty() ? 0 : sorted.front();
    // The index is cut down to a whole number: for 1000 balances 0.995 * 999 = 994.005 gives index
    // 994, leaving five balances above it for the last bar. Without balances the range starts as 0
    // to 1.
    double hi = sorted.empty() ? 1 : sorted[static_cast<std::size_t>(0.995 * static_cast<double>(sorted.size() - 1))];
    // Widens the range to include the starting balance, so the red line falls inside the plot even
    // if every session ended above or below it.
    lo = std::min(lo, info.startCoins);
    hi = std::max(hi, info.startCoins);
    // When all balances equal the start, the range would be zero and the divisions below would
    // fail. It is stretched by the bet, or by 1 if the bet is smaller.
    if (hi <= lo) hi = lo + std::max(1.0, info.bet);

    constexpr int BINS = 60;
    std::vector<uint64_t> counts(BINS, 0);
    for (const double b : sorted) {
        // With lo 0 and hi 600, a balance of 25 gives 2.5 and lands in bin 2. A balance of exactly
        // 600 gives 60, one past the end, and the clamp puts it in bin 59 together with those
        // above hi.
        const int bin = static_cast<int>((b - lo) / (hi - lo) * BINS);
        ++counts[static_cast<std::size_t>(std::clamp(bin, 0, BINS - 1))];
    }
    // The count axis ends at a round number: 1, 2, 2.5 or 5 times a power of ten.
    const double tallest = static_cast<double>(std::max<uint64_t>(4, *std::max_element(counts.begin(), counts.end())));
    const double decade = std::pow(10.0, std::floor(std::log10(tallest)));
    // The starting value is the answer when no step is tall enough. A tallest bin of 37 has decade
    // 10 and stops at 5 * 10 = 50; one of 730 has decade 100, passes all steps up to 500 and keeps
    // 1000.
    double most = 10 * decade;
    for (const double step : {1.0, 2.0, 2.5, 5.0}) {
        if (step * decade >= tallest) {
            most = step * decade;
            break;
        }
    }

    const std::string title = "BALANCE AFTER " + std::to_string(info.cardsPerSession) + " CARDS, " +
                              std::to_string(balances.size()) + " SESSIONS" +
                              (info.title.empty() ? "" : "  -  " + info.title);
    canvas.Text(left, 20, title, 2, INK);
    canvas.Text(left, 46, "RED LINE: START " + Amount(info.startCoins) + "   BET " + Amount(info.bet) +
                              "   LAST BAR: TOP 0.5% AND ABOVE", 1, INK);

    // Grid and count labels.
    for (int k = 0; k <= 4; ++k) {
        const int y = bottom - (bottom - top) * k / 4;
        canvas.Fill(left, y, right, y + 1, GRID);
        const std::string label = Amount(most * k / 4);
        // Right-aligned to end 10 pixels before the axis. A glyph at scale 2 is 14 pixels high, so
        // y - 7 centres it on the grid line.
        canvas.Text(left - 10 - Canvas::TextWidth(label, 2), y - 7, label, 2, INK);
    }
    // Bars.
    const double binWidth = static_cast<double>(right - left) / BINS;
    for (int i = 0; i < BINS; ++i) {
        // Empty bins are skipped because the one-pixel minimum below would otherwise draw a bar
        // for them.
        if (counts[static_cast<std::size_t>(i)] == 0) continue;
        // Taking one pixel off both sides leaves a gap of two between neighbours. At the default
        // width a bin is 13.67 pixels, so bar 0 covers x 111 to 121 and bar 1 starts at 124.
        const int x0 = left + static_cast<int>(i * binWidth) + 1;
        const int x1 = left + static_cast<int>((i + 1) * binWidth) - 1;
        const int y0 = bottom - static_cast<int>(static_cast<double>(counts[static_cast<std::size_t>(i)]) / most * (bottom - top));
        // Limiting the top to bottom - 1 keeps a bin with very few sessions visible as a line one
        // pixel high. The lighter fill is inset by one pixel, which leaves the edge colour as an
        // outline.
        canvas.Fill(x0, std::min(y0, bottom - 1), x1, bottom, BAR_EDGE);
        canvas.Fill(x0 + 1, std::min(y0 + 1, bottom - 1), x1 - 1, bottom, BAR);
    }
    // Axes, amount ticks, the start line.
    canvas.Fill(left - 2, top, left, bottom + 2, INK);
    canvas.Fill(left - 2, bottom, right, bottom + 2, INK);
    // Six ticks split the range into five equal parts, the first at lo and the last at hi. Their
    // labels are centred by half the text width.
    for (int k = 0; k <= 5; ++k) {
        const int x = left + (right - left) * k / 5;
        canvas.Fill(x - 1, bottom, x + 1, bottom + 8, INK);
        const std::string label = Amount(lo + (hi - lo) * k / 5);
        canvas.Text(x - Canvas::TextWidth(label, 2) / 2, bottom + 14, label, 2, INK);
    }
    // Uses the same scale as the bins. Since lo <= startCoins <= hi, the result stays between left
    // and right, and drawing it after the bars keeps the line visible over them.
    const int xs = left + static_cast<int>((info.startCoins - lo) / (hi - lo) * (right - left));
    canvas.Fill(xs - 1, top, xs + 2, bottom, START_LINE);
    canvas.Text(left + (right - left) / 2 - Canvas::TextWidth("COINS AFTER THE SESSION", 2) / 2, height - 34,
                "COINS AFTER THE SESSION", 2, INK);
    canvas.Text(10, top - 22, "SESSIONS", 1, INK);

    // The image is a member of a local object, so a plain return would copy all its pixels; the
    // move hands them over.
    return std::move(canvas.image);
}

bool WriteBalanceChart(const std::string& path, const std::vector<double>& balances, const BalanceChartInfo& info,
                       std::string& error) {
    // Draws at the default size. `error` is written only on failure and keeps its old content
    // otherwise.
    if (SavePng(DrawBalanceChart(balances, info), path)) return true;
    error = "cannot write the chart to " + path;
    return false;
}
