#pragma once
// Draw colours that make a GL texture show as the 2D display shows the same
// picture. The 2D display keeps pictures as 5-6-5 with a 32-level alpha.
//
// Covering: a 4-4-4-4 picture's 4-bit channels are widened by shifting (a
// full channel comes out 30 of 31, green 60 of 63) and cover with alpha
// 2 x a4 of 32, so a4 = 15 is a shade short of opaque; a GL texture widens
// 15 to full. Multiplying the draw colour by those ratios gives the 2D
// display's picture within a step of 5-bit colour.
//
// Adding light: the 2D display adds source x tint x alpha with the tint cut
// to 5 bits (6 for green), each factor over 32 (or 64), and an alpha of
// 32 levels; a GL texture's full channel is 1. Without the same cuts every
// glow comes out two or three steps brighter than the 2D display's.

namespace osprix {

// The draw colour (0xAARRGGBB) for a 4-4-4-4 texture modulated by it.
constexpr unsigned Tint4444(unsigned colour) {
    const unsigned a = colour >> 24 & 255, r = colour >> 16 & 255, g = colour >> 8 & 255, b = colour & 255;
    return (a * 15 / 16) << 24 | (r * 30 / 31) << 16 | (g * 60 / 63) << 8 | (b * 30 / 31);
}

// The draw colour for a picture covering the screen tinted by a colour other
// than white. The 2D display multiplies each channel by the tint cut to 5
// bits (6 for green) over 32 (64), and the 32-level alpha by the tint's
// alpha over 256, so even a full tint takes 1/32 off the colour and lets
// 1/32 of the screen through; a GL texture modulated by 255 keeps both
// whole. White (and white with an alpha) is no tint there and here.
constexpr unsigned TintColour(unsigned colour) {
    if ((colour & 0x00FFFFFFu) == 0x00FFFFFFu) return colour;
    const unsigned a = ((32 * (colour >> 24)) >> 8) * 255 / 32;
    const unsigned r = (colour >> 19 & 31) * 255 / 32, g = (colour >> 10 & 63) * 255 / 64;
    const unsigned b = (colour >> 3 & 31) * 255 / 32;
    return a << 24 | r << 16 | g << 8 | b;
}

// The draw colour for an additive draw (source alpha, one) of a texture of
// the image format (0 1-5-5-5, 1 4-4-4-4, 2 8-8-8-8) modulated by it.
constexpr unsigned LightColour(int format, unsigned colour) {
    // All white is plain light at full strength; white with an alpha is
    // plain light at that strength; any other colour tints.
    const unsigned a = colour == 0xFFFFFFFFu ? 255 : colour >> 24 & 255;
    const bool tinted = (colour & 0x00FFFFFFu) != 0x00FFFFFFu;
    // The source's full channel: 15 of 16 for 4-4-4-4, 31 of 32 otherwise.
    const unsigned num = format == 1 ? 15 : 31, den = format == 1 ? 16 : 32;
    auto channel = [&](unsigned c, unsigned bits) {
        // The tint cut to its bits, as a fraction of 256.
        const unsigned q = tinted ? (c >> (8 - bits)) << (8 - bits) : 256;
        return q * 255 * num / (256 * den);
    };
    const unsigned r = channel(colour >> 16 & 255, 5), g = channel(colour >> 8 & 255, 6), b = channel(colour & 255, 5);
    // Alpha: 32 levels of a 1-5-5-5 picture's opaque texels; a 4-4-4-4
    // picture's alpha as for covering.
    const unsigned alpha = format == 1 ? a * 15 / 16 : format == 0 ? ((32 * a) >> 8) * 255 / 32 : a;
    return alpha << 24 | r << 16 | g << 8 | b;
}

// Fills and lines over the screen. The 2D display cuts the colour to 5-6-5
// and the alpha to 32 levels (a5; a line's alpha is never more than 31, so
// even an opaque line lets 1/32 of the screen through). A fill adds colour x
// a5 / 32 and screen x (32 - a5) / 32, each rounded down; a line rounds the
// sum down. GL adds the colour term (already multiplied by the alpha) to the
// screen times one minus the alpha, and rounds: the screen term comes out
// half a step lighter on average, so half a step is taken off the colour
// term, and where that term is smaller than half a step the rest is
// subtracted in a pass of its own. Without this a dark panel over a light
// ground comes out two steps lighter than on the 2D display.
struct FadePasses {
    unsigned alpha;  // the 32-level alpha, as 0xAA000000
    unsigned more;   // 0x00RRGGBB added
    unsigned less;   // 0x00RRGGBB subtracted (0: no such pass)
};

constexpr FadePasses SplitFade(unsigned colour, bool line) {
    const unsigned a5 = colour >> 27;
    const unsigned r5 = colour >> 19 & 31, g6 = colour >> 10 & 63, b5 = colour >> 3 & 31;
    // The colour term at 8 bits.
    const unsigned r = line ? (r5 * 8 * a5 + 16) / 32 : (r5 * a5 >> 5) << 3;
    const unsigned g = line ? (g6 * 4 * a5 + 16) / 32 : (g6 * a5 >> 5) << 2;
    const unsigned b = line ? (b5 * 8 * a5 + 16) / 32 : (b5 * a5 >> 5) << 3;
    const unsigned term[3] = {b, g, r}, half[3] = {4, 2, 4};
    FadePasses p{((a5 * 255 + 16) / 32) << 24, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (term[i] >= half[i]) p.more |= (term[i] - half[i]) << (8 * i);
        else p.less |= (half[i] - term[i]) << (8 * i);
    }
    return p;
}

}  // namespace osprix
