// The E500's display: two column drivers of 8 pages × 64 columns each,
// reached through ports in external memory, shown as 240 × 32 pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int lcd_width = 240, lcd_height = 32;

// A port is any address whose bits 12 to 19 are 02 or 0A. In its low
// bits: bit 0 reads (1) or writes (0), bit 1 is data (1) or an
// instruction (0), bits 2 and 3 select the chips: 00 both, 01 the right
// one, 10 the left one, 11 none.
inline bool is_lcd_port_page(uint32_t page) { return (page | 0x08) == 0x0A; }  // page: address bits 12 to 19

class Lcd {
public:
    // What the CPU writes to a port and reads from one. A write to a port
    // of reading does nothing, and a read of a port of writing gives FF.
    // Two chips read at once put the AND of their bytes on the bus; none
    // gives FF.
    void write(uint32_t at, uint8_t v);
    uint8_t read(uint32_t at);

    // Whether the pixel at column x (0 to 239) of row y (0 to 31) is lit:
    // the display of its chip on, and its bit 0.
    bool lit(int x, int y) const;

private:
    struct Chip {
        uint8_t ram[8][64];
        uint8_t column = 0, page = 0, start = 0;
        bool on = true;
        Chip();
    };
    enum : uint8_t { left = 0,
                     right = 1 };
    // The chips that the port at selects (bit 0: left, bit 1: right).
    static unsigned selected(uint32_t at);
    Chip chips_[2];
};

// The picture as 8-bit grey pixels, row by row: 0 where lit, FF elsewhere.
std::vector<uint8_t> lcd_pixels(const Lcd& lcd);
// The picture for a terminal: a frame, and inside it two rows of pixels
// in each line of block characters (UTF-8).
std::string lcd_text(const Lcd& lcd);
// The picture as the bytes of a PNG file of 240 × 32 grey pixels: "", or
// the reason there are none.
std::string lcd_png(const Lcd& lcd, std::string& png);
// Whether this build writes PNG files, and what it says where it does not.
bool lcd_png_built();
inline constexpr const char* lcd_png_missing =
    "this mirksim was built without a PNG writer (stb_image_write.h of libstb-dev); --lcd-text draws the display on the terminal";
