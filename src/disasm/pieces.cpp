// The image in pieces: the first pass decodes the pieces side by side,
// each as if a line started at its first byte, and then joins each piece
// to the one before, where its first line truly starts.
#include <algorithm>

#include "disasm/lines.h"
#include "disasm/threads.h"

LineMap::LineMap(size_t size) : starts(size), code(size), targeted(size), pieces((size + piece_bytes - 1) / piece_bytes)
{
    constexpr size_t stride = room_before + piece_bytes + look_ahead;
    store.reset(new uint16_t[pieces.size() * stride]);
    for (size_t c = 0; c < pieces.size(); ++c) {
        pieces[c].from = c * piece_bytes;
        pieces[c].to = std::min(size, (c + 1) * piece_bytes);
        pieces[c].lines = store.get() + c * stride + room_before;
    }
}

ImageDecoder::ImageDecoder(const PatternTable& t, const uint8_t* bytes, const Places& p, const std::vector<AddressRange>& data)
    : patterns(t), image(bytes), places(p), forced(data.empty() ? 0 : p.size(), 0)
{
    const std::vector<ImageRun>& runs = places.runs;
    for (const AddressRange& r : data)
        for (size_t k = 0; k < runs.size(); ++k) {
            int64_t first = std::max<int64_t>(r.first, runs[k].address);
            int64_t last = std::min<int64_t>(r.last, runs[k].address + static_cast<int64_t>(runs[k].size) - 1);
            for (int64_t a = first; a <= last; ++a)
                forced[places.start[k] + static_cast<size_t>(a - runs[k].address)] = 1;
        }
}

namespace {

using Targets = std::vector<std::pair<size_t, size_t>>;

// Takes the line d at i: its bits, and its target into targets.
void take(LineMap& map, const Places& places, size_t i, const Decoded& d, Targets& targets)
{
    map.starts.set(i);
    if (d.kind == Decoded::data)
        return;
    map.code.set(i);
    if (d.target >= 0)
        if (int64_t j = places.index_of(d.target); j >= 0)
            targets.push_back({i, static_cast<size_t>(j)});
}

// Decodes piece c from its first byte on, to where its last line ends.
void decode_piece(const ImageDecoder& decoder, LineMap& map, size_t c)
{
    const Places& places = decoder.places;
    Piece& piece = map.pieces[c];
    size_t i = piece.from;
    for (size_t k = places.run_of(i); i < piece.to; ++k)
        while (i < places.start[k + 1] && i < piece.to) {
            Decoded d = decoder.at(i, k);
            take(map, places, i, d, piece.targets);
            if (d.kind != Decoded::data)
                piece.lines[piece.count++] = line_of(d);
            i += d.length;
        }
    piece.exit = i;
}

// Joins a piece to the lines before it, which end at entry: from there
// the lines are decoded again until they meet a line that the piece
// found, after which the two agree. Returns where the piece's lines end.
size_t join_piece(const ImageDecoder& decoder, LineMap& map, Piece& piece, size_t entry)
{
    piece.entry = entry;
    std::vector<std::pair<size_t, Decoded>> redone;
    size_t i = entry;
    while (i < piece.to && !map.starts[i]) {
        Decoded d = decoder.at(i, decoder.places.run_of(i));
        redone.push_back({i, d});
        i += d.length;
    }
    // The piece's lines before the meeting point were no lines.
    const size_t meet = std::min(i, piece.to);
    size_t dropped = 0;
    for (size_t j = piece.from; j < meet; ++j)
        dropped += map.code[j] ? 1 : 0;
    map.starts.clear(piece.from, meet);
    map.code.clear(piece.from, meet);
    Targets targets;
    std::vector<uint16_t> lines;
    for (const auto& [at, d] : redone) {
        take(map, decoder.places, at, d, targets);
        if (d.kind != Decoded::data)
            lines.push_back(line_of(d));
    }
    const size_t kept = piece.count - dropped, found_again = lines.size();
    if (found_again <= dropped + room_before) {
        // The lines found again go in front of those kept.
        piece.lines += static_cast<long>(dropped) - static_cast<long>(found_again);
        std::copy(lines.begin(), lines.end(), piece.lines);
    } else {
        lines.insert(lines.end(), piece.lines + dropped, piece.lines + piece.count);
        lines.resize(lines.size() + look_ahead);
        piece.own_lines = std::move(lines);
        piece.lines = piece.own_lines.data();
    }
    piece.count = kept + found_again;
    auto first_kept = std::find_if(piece.targets.begin(), piece.targets.end(), [&](const auto& x) { return x.first >= meet; });
    targets.insert(targets.end(), first_kept, piece.targets.end());
    piece.targets = std::move(targets);
    return i < piece.to ? piece.exit : i;
}

}  // namespace

void find_lines_in_pieces(const ImageDecoder& decoder, LineMap& map, unsigned threads)
{
    side_by_side(map.pieces.size(), threads, [&](size_t c) { decode_piece(decoder, map, c); });
    // Where a piece's first line truly starts is where the lines of the
    // piece before end.
    size_t entry = 0;
    for (Piece& piece : map.pieces)
        entry = join_piece(decoder, map, piece, entry);
}

void settle_pieces(LineMap& map)
{
    for (const Piece& piece : map.pieces)
        for (const auto& [line, target] : piece.targets)
            map.targeted.set(target);
    // The second pass writes each piece from its first line of code on
    // (the first piece from the start), up to the first line of code of
    // the next: data before a line of code is written by the piece before,
    // which groups it as one run of data. A piece without a line of code
    // of its own writes nothing.
    std::vector<Piece>& pieces = map.pieces;
    const size_t size = pieces.empty() ? 0 : pieces.back().to;
    for (size_t c = pieces.size(); c-- > 0;) {
        size_t next = c + 1 < pieces.size() ? pieces[c + 1].first_line : size;
        size_t until = c + 1 < pieces.size() ? pieces[c + 1].entry : size;
        size_t i = pieces[c].entry;
        while (i < until && !map.code[i])
            ++i;
        pieces[c].first_line = c == 0 ? 0 : i < until ? i
                                                      : next;
        // Lines past the last, which the writing looks ahead at.
        std::fill(pieces[c].lines + pieces[c].count, pieces[c].lines + pieces[c].count + look_ahead, uint16_t{0});
    }
}
