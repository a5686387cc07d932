// The first pass with entries: the flow is followed from each entry, and
// only the code it reaches is decoded; every other byte is data.
#include "disasm/lines.h"
#include "disasm/threads.h"

namespace {

// Follows the flow from each entry; a path ends at a return, an
// unconditional jump, data, code already decoded, or the end of its run.
// Marks the lines of code and their targets; the bytes that the paths
// reach are marked in covered.
void follow_paths(const ImageDecoder& decoder, const std::vector<int32_t>& entries, LineMap& map, ByteBits& covered)
{
    const Places& places = decoder.places;
    std::vector<size_t> work;
    for (int32_t e : entries)
        if (int64_t j = places.index_of(e); j >= 0)
            work.push_back(static_cast<size_t>(j));
    while (!work.empty()) {
        size_t i = work.back();
        work.pop_back();
        size_t k = places.run_of(i);
        while (i < places.start[k + 1] && !covered[i]) {
            Decoded d = decoder.at(i, k);
            bool clear = d.kind != Decoded::data;
            for (size_t n = 0; clear && n < d.length; ++n)
                clear = !covered[i + n];
            if (!clear)
                break;
            map.starts.set(i);
            map.code.set(i);
            for (size_t n = 0; n < d.length; ++n)
                covered.set(i + n);
            if (d.target >= 0)
                if (int64_t j = places.index_of(d.target); j >= 0) {
                    map.targeted.set(static_cast<size_t>(j));
                    work.push_back(static_cast<size_t>(j));
                }
            if (!d.continues)
                break;
            i += d.length;
        }
    }
}

}  // namespace

void find_lines_from_entries(const ImageDecoder& decoder, const std::vector<int32_t>& entries, LineMap& map, unsigned threads)
{
    const size_t size = decoder.places.size();
    ByteBits covered(size);
    follow_paths(decoder, entries, map, covered);
    // Every byte that no path reached is a line of data; the lines of
    // code, found in the order of the paths, are taken in order.
    for (size_t i = 0; i < size; ++i)
        if (!covered[i])
            map.starts.set(i);
    side_by_side(map.pieces.size(), threads, [&](size_t c) {
        Piece& piece = map.pieces[c];
        for (size_t i = piece.from; i < piece.to; ++i)
            if (map.code[i])
                piece.lines[piece.count++] = line_of(decoder.at(i, decoder.places.run_of(i)));
        piece.entry = piece.from;
    });
}
