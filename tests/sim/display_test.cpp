// The display as the CPU reaches it: the ports, the two drivers' pages
// and columns, their reads, and where each byte lands on the 240 × 32
// screen. Each case writes instruction and data bytes to ports, as a
// program does with MV [port],A, and then looks at pixels or reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/lcd.h"
#include "sim/machine.h"

namespace {

// Ports at 0A000h: + 0 instruction, + 2 data, + 1 and + 3 their reads;
// + 4 the right driver alone, + 8 the left one alone, + C neither.
constexpr uint32_t both = 0xA000, right = 0xA004, left = 0xA008, neither = 0xA00C;
constexpr uint32_t data = 2, reading = 1;
constexpr uint8_t page = 0xB8, column = 0x40, start_line = 0xC0, display_off = 0x3E;

// The lit pixels of the screen as "x,y" texts, in rows.
std::vector<std::string> lit_pixels(const Lcd& lcd)
{
    std::vector<std::string> out;
    for (int y = 0; y < lcd_height; ++y)
        for (int x = 0; x < lcd_width; ++x)
            if (lcd.lit(x, y))
                out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
}

TEST(SimDisplay, EachDriverBlockLandsWhereTheScreenShowsIt)
{
    struct Case {
        const char* name;
        uint32_t port;
        uint8_t page, column, byte;
        std::vector<std::string> lit;
    };
    // A byte lights the pixels of its 0 bits, bit 0 at the top of its page.
    const Case cases[] = {
        {"right, upper pages, first column", right, 0, 0, 0xFE, {"0,0"}},
        {"right, upper pages, last column", right, 3, 63, 0x7F, {"63,31"}},
        {"left, upper pages, first column", left, 0, 0, 0xFD, {"64,1"}},
        {"left, upper pages, last shown column", left, 1, 55, 0xFE, {"119,8"}},
        {"left, column 56 is not shown", left, 0, 56, 0x00, {}},
        {"left, lower pages, mirrored", left, 4, 55, 0xFE, {"120,0"}},
        {"left, lower pages, column 0 mirrored", left, 7, 0, 0x7F, {"175,31"}},
        {"right, lower pages, mirrored", right, 4, 63, 0xFE, {"176,0"}},
        {"right, lower pages, column 0 mirrored", right, 6, 0, 0xEF, {"239,20"}},
        {"both drivers at once", both, 2, 5, 0xFE, {"5,16", "69,16"}},
        {"neither driver", neither, 2, 5, 0x00, {}},
    };
    for (const Case& c : cases) {
        Lcd lcd;
        lcd.write(c.port, static_cast<uint8_t>(page + c.page));
        lcd.write(c.port, static_cast<uint8_t>(column + c.column));
        lcd.write(c.port + data, c.byte);
        EXPECT_EQ(lit_pixels(lcd), c.lit) << c.name;
    }
}

TEST(SimDisplay, ColumnsStepOnAndWrap)
{
    Lcd lcd;
    lcd.write(right, page + 0);
    lcd.write(right, column + 63);
    lcd.write(right + data, 0xFE);  // column 63
    lcd.write(right + data, 0xFE);  // column 0, after the wrap
    lcd.write(right + data, 0xFE);  // column 1
    EXPECT_EQ(lit_pixels(lcd), (std::vector<std::string>{"0,0", "1,0", "63,0"}));
}

TEST(SimDisplay, StartLineAndDisplayOff)
{
    // Start line 1: screen row 0 shows line 1 of the driver, and the top
    // row shows the line that was at row 1.
    Lcd lcd;
    lcd.write(right, page + 0);
    lcd.write(right, column + 0);
    lcd.write(right + data, 0xFD);  // line 1 of column 0
    lcd.write(right, start_line + 1);
    EXPECT_EQ(lit_pixels(lcd), (std::vector<std::string>{"0,0"}));
    // Line 0 comes round to the last line the driver shows: row 7 of page
    // 7, where column 0 is the screen's last.
    lcd.write(right, column + 0);
    lcd.write(right + data, 0xFC);  // lines 0 and 1
    EXPECT_EQ(lit_pixels(lcd), (std::vector<std::string>{"0,0", "239,31"}));
    // Off, nothing of that driver is lit; its RAM stays.
    lcd.write(right, display_off);
    EXPECT_TRUE(lit_pixels(lcd).empty());
    lcd.write(right, display_off + 1);
    EXPECT_EQ(lit_pixels(lcd).size(), 2u);
}

TEST(SimDisplay, ReadsOfStatusAndData)
{
    Lcd lcd;
    // Status: 00 while on, bit 5 while off; two drivers read at once give
    // the AND of both, none gives FF.
    EXPECT_EQ(lcd.read(left + reading), 0x00);
    lcd.write(left, display_off);
    EXPECT_EQ(lcd.read(left + reading), 0x20);
    EXPECT_EQ(lcd.read(right + reading), 0x00);
    EXPECT_EQ(lcd.read(both + reading), 0x00);
    EXPECT_EQ(lcd.read(neither + reading), 0xFF);
    // Data: the byte before the column, then the column steps on.
    lcd.write(left, page + 3);
    lcd.write(left, column + 10);
    lcd.write(left + data, 0x12);  // column 10
    lcd.write(left + data, 0x34);  // column 11
    lcd.write(left, column + 10);
    EXPECT_EQ(lcd.read(left + data + reading), 0xFF);  // column 9, never written
    EXPECT_EQ(lcd.read(left + data + reading), 0x12);
    EXPECT_EQ(lcd.read(left + data + reading), 0x34);
    // A write to a port of reading changes nothing; a read of a port of
    // writing gives FF.
    lcd.write(left, column + 10);
    lcd.write(left + data + reading, 0x00);
    EXPECT_EQ(lcd.read(left + data), 0xFF);
    lcd.write(left, column + 11);
    EXPECT_EQ(lcd.read(left + data + reading), 0x12);
}

TEST(SimDisplay, PortsTakeTheCpuAccessesOfTheirPages)
{
    // Pages 02 and 0A (address bits 12 to 19) are ports, whatever the
    // low bits; the pages around them are memory.
    for (uint32_t p = 0; p < 0x100; ++p)
        EXPECT_EQ(is_lcd_port_page(p), p == 0x02 || p == 0x0A) << p;
    auto m = std::make_unique<Machine>();
    m->write(0x02FF4, page + 1);        // the right driver, through the other window
    m->write(0x02FF4, column + 2);
    m->write(0x02FF6, 0x7F);
    EXPECT_EQ(lit_pixels(m->lcd), (std::vector<std::string>{"2,15"}));
    EXPECT_EQ(m->set[0x02FF6], 0) << "a port holds no byte of memory";
    EXPECT_EQ(m->read(0xAFF1), 0x00);  // status of both
    m->write(0x03000, 0x55);
    m->write(0x09FFF, 0x66);
    EXPECT_EQ(m->read(0x03000), 0x55);
    EXPECT_EQ(m->read(0x09FFF), 0x66);
}

}  // namespace
