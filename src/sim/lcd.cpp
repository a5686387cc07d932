// The two column drivers of the display, and its picture.
//
// A driver starts with its display on, start line 0 and every byte FF:
// the screen is clear, since a pixel is lit where its bit is 0.
#include "sim/lcd.h"

#include <cstring>

// The build defines MIRK_PNG as 1 where it has found stb_image_write.h.
#ifndef MIRK_PNG
#define MIRK_PNG 0
#endif
#if MIRK_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#endif

Lcd::Chip::Chip() { std::memset(ram, 0xFF, sizeof ram); }

unsigned Lcd::selected(uint32_t at)
{
    switch (at >> 2 & 3) {
    case 0: return 1u << left | 1u << right;
    case 1: return 1u << right;
    case 2: return 1u << left;
    default: return 0;
    }
}

void Lcd::write(uint32_t at, uint8_t v)
{
    if ((at & 1) != 0)
        return;
    bool data = (at & 2) != 0;
    unsigned chips = selected(at);
    for (int k = 0; k < 2; ++k) {
        if ((chips & 1u << k) == 0)
            continue;
        Chip& c = chips_[k];
        if (data) {
            c.ram[c.page][c.column] = v;
            c.column = (c.column + 1) & 63;
            continue;
        }
        switch (v >> 6) {
        case 0: c.on = (v & 1) != 0; break;
        case 1: c.column = v & 63; break;
        case 2: c.page = v & 7; break;
        default: c.start = v & 63; break;
        }
    }
}

uint8_t Lcd::read(uint32_t at)
{
    if ((at & 1) == 0)
        return 0xFF;
    bool data = (at & 2) != 0;
    unsigned chips = selected(at);
    uint8_t bus = 0xFF;
    for (int k = 0; k < 2; ++k) {
        if ((chips & 1u << k) == 0)
            continue;
        Chip& c = chips_[k];
        if (data) {
            // The byte before the column, which then moves on: the first
            // read after setting the column gives the byte the driver held
            // in its output register.
            bus &= c.ram[c.page][(c.column - 1) & 63];
            c.column = (c.column + 1) & 63;
        } else {
            // Never busy; bit 5 set while the display is off.
            bus &= c.on ? 0x00 : 0x20;
        }
    }
    return bus;
}

bool Lcd::lit(int x, int y) const
{
    // The screen's four blocks: the right chip's upper pages, the left
    // chip's upper pages, then their lower pages mirrored.
    int chip, column, page = y >> 3;
    if (x < 64) {
        chip = right;
        column = x;
    } else if (x < 120) {
        chip = left;
        column = x - 64;
    } else if (x < 176) {
        chip = left;
        column = 55 - (x - 120);
        page += 4;
    } else {
        chip = right;
        column = 63 - (x - 176);
        page += 4;
    }
    const Chip& c = chips_[chip];
    // The start line scrolls the 64 lines of the driver.
    int line = (page * 8 + (y & 7) + c.start) & 63;
    return c.on && (c.ram[line >> 3][column] >> (line & 7) & 1) == 0;
}

std::vector<uint8_t> lcd_pixels(const Lcd& lcd)
{
    std::vector<uint8_t> pixels(lcd_width * lcd_height);
    for (int y = 0; y < lcd_height; ++y)
        for (int x = 0; x < lcd_width; ++x)
            pixels[static_cast<size_t>(y * lcd_width + x)] = lcd.lit(x, y) ? 0x00 : 0xFF;
    return pixels;
}

std::string lcd_text(const Lcd& lcd)
{
    // By the pixels of the upper and the lower row: neither, the upper,
    // the lower, both.
    static const char* const blocks[4] = {" ", "\u2580", "\u2584", "\u2588"};
    std::string rule;
    for (int x = 0; x < lcd_width; ++x)
        rule += "\u2500";
    std::string s = "\u250C" + rule + "\u2510\n";
    for (int y = 0; y < lcd_height; y += 2) {
        s += "\u2502";
        for (int x = 0; x < lcd_width; ++x)
            s += blocks[(lcd.lit(x, y) ? 1 : 0) | (lcd.lit(x, y + 1) ? 2 : 0)];
        s += "\u2502\n";
    }
    return s + "\u2514" + rule + "\u2518\n";
}

std::string lcd_png(const Lcd& lcd, std::string& png)
{
#if MIRK_PNG
    std::vector<uint8_t> pixels = lcd_pixels(lcd);
    png.clear();
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, lcd_width, lcd_height, 1, pixels.data(), lcd_width) == 0)
        return "no memory for the PNG picture";
    return "";
#else
    (void)lcd;
    png.clear();
    return lcd_png_missing;
#endif
}

bool lcd_png_built() { return MIRK_PNG != 0; }
