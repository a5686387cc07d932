// The disassembly in two passes: the first decodes the image to find
// where its lines start and which addresses are jumped to; the second
// decodes each line again and writes it, with a label where it is jumped
// to. Large images are cut into pieces, which both passes work on side
// by side.
#include "disasm/disassembler.h"

#include <algorithm>
#include <cstdlib>

#include "disasm/lines.h"
#include "disasm/names.h"
#include "disasm/plans.h"
#include "disasm/text.h"
#include "disasm/text_buffer.h"
#include "disasm/writer.h"

Disassembler::Disassembler() : patterns_(std::make_unique<PatternTable>()), plans_(std::make_unique<PlanSet>())
{
    // A line of code names its pattern in 12 bits and its length in 3.
    const PatternTable& t = *patterns_;
    bool fits = t.size() <= most_line_patterns;
    for (size_t i = 0; i < t.size(); ++i)
        fits = fits && t[i].length + 1u <= longest_line;
    if (!fits) {
        std::fputs("mirkdis: the instruction patterns outgrew the disassembler's line records\n", stderr);
        std::abort();
    }
    build_plans(t, *plans_);
}

Disassembler::~Disassembler() = default;

void Disassembler::disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                               std::string& out) const
{
    TextBuffer text(nullptr);
    write_source(image, runs, end, options, text);
    out.append(text.data(), text.size());
}

bool Disassembler::disassemble(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                               FILE* file) const
{
    TextBuffer text(file);
    write_source(image, runs, end, options, text);
    return !text.failed();
}

void Disassembler::write_source(const uint8_t* image, const std::vector<ImageRun>& runs, int32_t end, const DisassemblyOptions& options,
                                TextBuffer& out) const
{
    const Places places(runs);
    const ImageDecoder decoder(*patterns_, image, places, options.data);
    LineMap map(places.size());
    // No more threads than pieces: each piece is the work of one.
    unsigned threads = options.threads != 0 ? options.threads : default_threads();
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(map.pieces.size(), 1)));
    if (options.entries.empty())
        find_lines_in_pieces(decoder, map, threads);
    else
        find_lines_from_entries(decoder, options.entries, map, threads);
    settle_pieces(map);

    const Names names(options.names, places, map.starts, map.targeted);
    write_equates(names, out);
    if (map.pieces.empty()) {
        // An image without bytes: the ORG of its run.
        out.make_room();
        out.cur = put_org(out.cur, runs.empty() ? 0 : runs[0].address, true);
    }
    const LineWriter lines(*patterns_, *plans_, image, places, map, names, options.listing);
    write_pieces(lines, map.pieces.size(), out, threads);
    if (end >= 0) {
        out.make_room();
        out.cur = put_org(out.cur, end, false);
    }
    out.make_room();
    out.put("\tEND\n");
    out.finish();
}
