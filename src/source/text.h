// The character helpers that every part of the program shares: a letter
// in upper case, the blanks between fields, and a text without the blanks
// at its ends. They are inline: the scanners call them for every
// character of a line.
#pragma once

#include <cstddef>
#include <cstring>

// c in upper case when it is one of a..z; every other character, the
// bytes above 127 included, as it is.
constexpr char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The blanks of a line: blank and TAB.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Narrows text[first..last) to its part without blanks and TABs at either
// end; first == last when nothing else is left.
constexpr void trim(const char* text, size_t& first, size_t& last)
{
    while (first < last && is_blank(text[first]))
        ++first;
    while (last > first && is_blank(text[last - 1]))
        --last;
}

// Most lines are short. copy_line_text copies the length characters at from to
// to where both have room for short_text characters whatever length is:
// a short text goes as a block of that fixed size, and only a longer one
// needs a copy of its own length.
constexpr size_t short_text = 32;
inline void copy_line_text(char* to, const char* from, size_t length)
{
    if (length <= short_text)
        std::memcpy(to, from, short_text);
    else
        std::memcpy(to, from, length);
}
