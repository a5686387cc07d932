// The state of the SC62015 as mirksim holds it: the registers, the two
// flags, the 256 bytes of internal RAM and the 1 MiB external space, with
// a mark on every external byte that holds something (loaded, set or
// written), which is what execution may run through; and the display,
// whose ports the CPU reaches in the external space.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "expr/expr.h"
#include "sim/lcd.h"

inline constexpr uint32_t address_mask = 0xFFFFF;
inline constexpr uint32_t address_space = 0x100000;

// Named cells of internal RAM that the CPU itself uses.
inline constexpr uint8_t cell_bp = 0xEC, cell_px = 0xED, cell_py = 0xEE, cell_ucr = 0xF7, cell_usr = 0xF8, cell_imr = 0xFB,
                         cell_isr = 0xFC, cell_scr = 0xFD, cell_lcc = 0xFE, cell_ssr = 0xFF;
// The vectors at the top of the address space.
inline constexpr uint32_t interrupt_vector = 0xFFFFA, reset_vector = 0xFFFFD;

// What an access of the CPU to a 4 KiB page of the external space must
// look at: the ports of the display, the log of writes.
inline constexpr uint8_t watch_port = 1, watch_log = 2;
inline std::array<uint8_t, 256> port_pages()
{
    std::array<uint8_t, 256> pages{};
    for (uint32_t page = 0; page < pages.size(); ++page)
        pages[page] = is_lcd_port_page(page) ? watch_port : 0;
    return pages;
}

// A byte that the CPU wrote to the external space, with the byte there
// before; a write to a port of the display holds what was written.
struct Written {
    uint32_t at;
    uint8_t before, after;
    bool port;
};

struct Machine {
    uint8_t a = 0, b = 0, il = 0, ih = 0;
    uint32_t x = 0, y = 0, u = 0, s = 0, pc = 0;
    bool c = false, z = false;
    std::array<uint8_t, 256> iram{};
    std::vector<uint8_t> mem = std::vector<uint8_t>(address_space, 0);
    std::vector<uint8_t> set = std::vector<uint8_t>(address_space, 0);  // 1 where a byte holds something
    uint64_t steps = 0;
    uint64_t cycles = 0;
    Lcd lcd;
    std::array<uint8_t, 256> watch = port_pages();  // by page
    std::vector<Written> written;                   // while pages are watched with watch_log

    uint8_t flags() const { return static_cast<uint8_t>((c ? 1 : 0) | (z ? 2 : 0)); }
    void set_flags(uint8_t f)
    {
        c = (f & 1) != 0;
        z = (f & 2) != 0;
    }

    // A register by its RegisterCode (A to S, B), in its own width; a
    // write keeps the register's width, and a write of IL clears IH.
    [[gnu::always_inline]] uint32_t reg(uint8_t code) const
    {
        switch (code) {
        case reg_a: return a;
        case reg_il: return il;
        case reg_ba: return static_cast<uint32_t>(b) << 8 | a;
        case reg_i: return static_cast<uint32_t>(ih) << 8 | il;
        case reg_x: return x;
        case reg_y: return y;
        case reg_u: return u;
        case reg_s: return s;
        case reg_b: return b;
        default: return 0;
        }
    }
    [[gnu::always_inline]] void set_reg(uint8_t code, uint32_t v)
    {
        switch (code) {
        case reg_a: a = static_cast<uint8_t>(v); break;
        case reg_il:
            il = static_cast<uint8_t>(v);
            ih = 0;
            break;
        case reg_ba:
            a = static_cast<uint8_t>(v);
            b = static_cast<uint8_t>(v >> 8);
            break;
        case reg_i:
            il = static_cast<uint8_t>(v);
            ih = static_cast<uint8_t>(v >> 8);
            break;
        case reg_x: x = v & address_mask; break;
        case reg_y: y = v & address_mask; break;
        case reg_u: u = v & address_mask; break;
        case reg_s: s = v & address_mask; break;
        case reg_b: b = static_cast<uint8_t>(v); break;
        default: break;
        }
    }
    uint32_t count() const { return reg(reg_i); }

    uint8_t in(uint32_t n) const { return iram[n & 0xFF]; }
    void put_in(uint32_t n, uint8_t v) { iram[n & 0xFF] = v; }
    // width bytes of internal RAM from n, little endian, wrapping at 100h.
    uint32_t in_wide(uint32_t n, int width) const
    {
        uint32_t v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = v << 8 | in(n + static_cast<uint32_t>(k));
        return v;
    }
    void put_in_wide(uint32_t n, int width, uint32_t v)
    {
        for (int k = 0; k < width; ++k, v >>= 8)
            put_in(n + static_cast<uint32_t>(k), static_cast<uint8_t>(v));
    }

    // The bytes of the external space as they are loaded and set, and as
    // expectations and the state file see them.
    uint8_t ext(uint32_t at) const { return mem[at & address_mask]; }
    void put_ext(uint32_t at, uint8_t v)
    {
        at &= address_mask;
        mem[at] = v;
        set[at] = 1;
    }
    uint32_t ext_wide(uint32_t at, int width) const
    {
        uint32_t v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = v << 8 | ext(at + static_cast<uint32_t>(k));
        return v;
    }
    void put_ext_wide(uint32_t at, int width, uint32_t v)
    {
        for (int k = 0; k < width; ++k, v >>= 8)
            put_ext(at + static_cast<uint32_t>(k), static_cast<uint8_t>(v));
    }

    // The CPU's reads and writes of the external space: the display at
    // its ports, the others in memory, logged while a trace watches.
    uint8_t read(uint32_t at)
    {
        at &= address_mask;
        if ((watch[at >> 12] & watch_port) != 0) [[unlikely]]
            return lcd.read(at);
        return mem[at];
    }
    void write(uint32_t at, uint8_t v)
    {
        at &= address_mask;
        if (watch[at >> 12] != 0) [[unlikely]] {
            write_watched(at, v);
            return;
        }
        mem[at] = v;
        set[at] = 1;
    }
    uint32_t read_wide(uint32_t at, int width)
    {
        uint32_t v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = v << 8 | read(at + static_cast<uint32_t>(k));
        return v;
    }
    void write_wide(uint32_t at, int width, uint32_t v)
    {
        for (int k = 0; k < width; ++k, v >>= 8)
            write(at + static_cast<uint32_t>(k), static_cast<uint8_t>(v));
    }

    // Watches every page with watch_log, or none.
    void log_writes(bool on)
    {
        for (uint8_t& w : watch)
            w = static_cast<uint8_t>(on ? w | watch_log : w & ~watch_log);
    }

private:
    void write_watched(uint32_t at, uint8_t v)
    {
        bool port = (watch[at >> 12] & watch_port) != 0;
        if ((watch[at >> 12] & watch_log) != 0)
            written.push_back({at, port ? v : mem[at], v, port});
        if (port) {
            lcd.write(at, v);
            return;
        }
        mem[at] = v;
        set[at] = 1;
    }
};

// The width of a register in bytes (A, IL, B 1; BA, I 2; X to S 3), the
// mask of a value of width bytes, and the mask of a register's bits (X to
// S hold 20).
inline int register_width(uint8_t code) { return code <= reg_il || code == reg_b ? 1 : code <= reg_i ? 2
                                                                                                     : 3; }
inline uint32_t width_mask(int width) { return width == 1 ? 0xFF : width == 2 ? 0xFFFF
                                                                              : 0xFFFFFF; }
inline uint32_t register_mask(uint8_t code) { return register_width(code) == 3 ? address_mask : width_mask(register_width(code)); }
