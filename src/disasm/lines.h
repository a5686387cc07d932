// What the first pass of a disassembly finds and the second writes from:
// where the lines of an image start, which of them hold instructions,
// which bytes are jumped to, and the lines of code of each piece of the
// image in their order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "disasm/disassembler.h"
#include "encode/patterns.h"

// A line of code in 16 bits: the pattern, whether an explicit prebyte
// comes first, and the length less 1.
constexpr uint16_t line_pattern = 0x0FFF;
constexpr uint16_t explicit_line = 0x1000;
constexpr int line_length_shift = 13;
constexpr size_t most_line_patterns = line_pattern + 1u;
constexpr size_t longest_line = 8;

inline uint16_t line_of(const Decoded& d)
{
    return static_cast<uint16_t>(d.pattern | (d.kind == Decoded::explicit_prebyte ? explicit_line : 0) | (d.length - 1) << line_length_shift);
}

// One bit for each byte of an image.
class ByteBits {
public:
    explicit ByteBits(size_t n) : words_((n + 63) / 64, 0) {}
    bool operator[](size_t i) const { return (words_[i >> 6] >> (i & 63) & 1) != 0; }
    void set(size_t i) { words_[i >> 6] |= uint64_t{1} << (i & 63); }
    // Clears the bits from `from` up to `to`.
    void clear(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            words_[i >> 6] &= ~(uint64_t{1} << (i & 63));
    }

private:
    std::vector<uint64_t> words_;
};

// The places of an image: byte i of the stored bytes lies in one of the
// runs, at an address; an address lies at one stored byte or in no run.
struct Places {
    const std::vector<ImageRun>& runs;
    std::vector<size_t> start;  // the index of each run's first byte, and the size
    explicit Places(const std::vector<ImageRun>& r) : runs(r), start(r.size() + 1, 0)
    {
        for (size_t k = 0; k < runs.size(); ++k)
            start[k + 1] = start[k] + runs[k].size;
    }
    size_t size() const { return start.back(); }
    // The run that holds index i.
    size_t run_of(size_t i) const { return static_cast<size_t>(std::upper_bound(start.begin() + 1, start.end() - 1, i) - start.begin() - 1); }
    // The index of address, or -1 when no run holds it.
    int64_t index_of(int64_t address) const
    {
        if (runs.size() == 1) {
            int64_t offset = address - runs[0].address;
            return offset >= 0 && offset < static_cast<int64_t>(runs[0].size) ? offset : -1;
        }
        auto after = std::upper_bound(runs.begin(), runs.end(), address, [](int64_t a, const ImageRun& r) { return a < r.address; });
        if (after == runs.begin())
            return -1;
        size_t k = static_cast<size_t>(after - runs.begin()) - 1;
        int64_t offset = address - runs[k].address;
        return offset < static_cast<int64_t>(runs[k].size) ? static_cast<int64_t>(start[k]) + offset : -1;
    }
};

// A piece of an image, which a pass works on beside the others. Pieces
// start at multiples of 64 bytes, so that no two share a word of a
// ByteBits.
constexpr size_t piece_bytes = 65536;
constexpr size_t look_ahead = 8;    // lines past the last that the writing looks ahead at
constexpr size_t room_before = 64;  // for lines found again in front of a piece's own
struct Piece {
    size_t from = 0, to = 0;  // its bytes
    // Its lines of code in their order, and (line, target) for each line
    // whose target lies in the image.
    uint16_t* lines = nullptr;
    size_t count = 0;
    std::vector<uint16_t> own_lines;  // where the lines found again do not fit in front
    std::vector<std::pair<size_t, size_t>> targets;
    size_t exit = 0;        // where its last line ends
    size_t entry = 0;       // where its first line truly starts
    size_t first_line = 0;  // where the second pass starts it
};

// The lines of an image. Each piece keeps its lines of code in their
// order in its part of one store, which is taken up only as far as it is
// written.
struct LineMap {
    explicit LineMap(size_t size);
    ByteBits starts;    // at each data byte and at the first byte of each instruction
    ByteBits code;      // at the first byte of each instruction
    ByteBits targeted;  // the targets of jumps, calls and branches
    std::vector<Piece> pieces;
    std::unique_ptr<uint16_t[]> store;
};

// The decoding of the bytes of an image, where bytes marked as data by
// hand are never decoded.
struct ImageDecoder {
    ImageDecoder(const PatternTable& patterns, const uint8_t* image, const Places& places, const std::vector<AddressRange>& data);
    const PatternTable& patterns;
    const uint8_t* image;
    const Places& places;
    std::vector<uint8_t> forced;  // by index, 1 for data by hand; empty without any

    // The instruction at index i of run k.
    Decoded at(size_t i, size_t k) const
    {
        const size_t avail = places.start[k + 1] - i;
        Decoded d = patterns.decode(image + i, avail, places.runs[k].address + static_cast<int32_t>(i - places.start[k]));
        if (!forced.empty())
            for (size_t n = 0; n < d.length; ++n)
                if (forced[i + n])
                    return Decoded{Decoded::data, 1, 0, -1, false, false};
        return d;
    }
};

// The first pass without entries: every byte of the image is decoded, in
// pieces side by side, each of which is then joined to the one before.
void find_lines_in_pieces(const ImageDecoder& decoder, LineMap& map, unsigned threads);
// The first pass with entries: the code reached from them.
void find_lines_from_entries(const ImageDecoder& decoder, const std::vector<int32_t>& entries, LineMap& map, unsigned threads);
// After either: the targets of the pieces marked, and where the second
// pass starts each piece.
void settle_pieces(LineMap& map);
