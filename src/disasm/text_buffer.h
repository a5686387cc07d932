// The buffer that the source text gathers in, through a cursor. Room for
// a whole line is made before the line is written (no line comes near
// line_room), and the writes themselves do not check. With a file, the
// text goes out to it whenever 64 KiB have gathered; without one, it
// stays in the buffer, which grows, for the caller to take.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

class TextBuffer {
public:
    static constexpr size_t chunk = 65536;
    static constexpr size_t line_room = 1024;

    explicit TextBuffer(FILE* file, size_t room = chunk);
    TextBuffer(TextBuffer&&) = default;

    char* cur = nullptr;
    char* limit = nullptr;  // past it, make_room writes out or grows

    const char* data() const { return buffer_.get(); }
    size_t size() const { return static_cast<size_t>(cur - buffer_.get()); }
    bool failed() const { return failed_; }
    void clear() { cur = buffer_.get(); }
    void make_room()
    {
        if (cur > limit)
            refill();
    }
    // Writes out, with a file, or else grows.
    void refill();
    void put(const char* t, size_t k)
    {
        std::memcpy(cur, t, k);
        cur += k;
    }
    void put(const char* t) { put(t, std::strlen(t)); }
    void put(const std::string& t) { put(t.data(), t.size()); }
    void put(char c) { *cur++ = c; }
    // A block of text of any length.
    void put_block(const char* t, size_t k);
    // With a file, the rest goes out.
    void finish();

private:
    // With a file: what the buffer holds goes out to it.
    void write_out();
    // A buffer of `to` bytes that keeps the first n.
    void grow(size_t to, size_t n);

    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // not cleared: only what is written is read
    size_t capacity_ = 0;
    bool failed_ = false;
};
