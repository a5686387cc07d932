// What the server reads of a source itself, as the assembler reads it:
// the fields of a line, its words, the LOCAL blocks that each line stands
// in, and the label that a name at a line stands for in the tables of the
// last run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/documents.h"
#include "state.h"

// The fields of a line, in upper case, with their byte columns from 0
// (-1 for a field the line lacks).
struct LineFields {
    std::string label;
    long label_column = -1;
    std::string operation;
    long operation_column = -1;
    int keyword = -1;  // the KeywordId of the operation, or -1
    long operand_column = -1;
};
LineFields fields_of(std::string_view line);

// A name or number of a line outside quotes and comments: its bytes
// [start, end) and its text in upper case, with the qualifiers of a label
// reference ('!' between names, a leading '!' or dots and '!').
struct Word {
    size_t start;
    size_t end;
    std::string text;
};
std::vector<Word> words_of(std::string_view line);
// The word at byte column (or ending there), false when there is none.
bool word_at(std::string_view line, size_t column, Word& word);

// The LOCAL blocks of a document as its LOCAL and ENDL lines open and
// close them: for each line, the owners of the blocks it stands in, from
// the outermost.
struct BlockSpan {
    std::string owner;
    long start;  // the LOCAL line, from 0
    long end;    // the ENDL line; the last line for a block never closed
    int parent;  // index of the block around it, -1 for none
};
struct BlockMap {
    std::vector<BlockSpan> blocks;
    std::vector<int> block_of_line;  // innermost block of each line, -1 for none
    std::vector<std::string> path(long line) const;
};
BlockMap map_blocks(const LineIndex& lines);

// The label record that name, written at a line inside the blocks of
// path, stands for in the last run: looked for as the assembler looks
// for a reference there, then, for a plain name, in the blocks around it
// as SCOPE_ON does. None when there is none.
const LabelRecord* resolve_label(const std::string& name, const std::vector<std::string>& path);
// The tables of the blocks of path, innermost first, down to the root's.
std::vector<const LabelTable*> visible_tables(const std::vector<std::string>& path);

// Whether a label record was made by an EQU line, by the text of its
// line.
bool is_equ_line(std::string_view line);
