#include "disasm/text_buffer.h"

#include <algorithm>

TextBuffer::TextBuffer(FILE* file, size_t room) : file_(file) { grow(room + line_room, 0); }

void TextBuffer::refill()
{
    if (file_ != nullptr)
        write_out();
    else
        grow(2 * capacity_, size());
}

void TextBuffer::write_out()
{
    size_t n = size();
    if (n > 0 && std::fwrite(buffer_.get(), 1, n, file_) != n)
        failed_ = true;
    cur = buffer_.get();
}

void TextBuffer::grow(size_t to, size_t n)
{
    std::unique_ptr<char[]> larger(new char[to]);
    if (n > 0)
        std::memcpy(larger.get(), buffer_.get(), n);
    buffer_ = std::move(larger);
    capacity_ = to;
    cur = buffer_.get() + n;
    limit = buffer_.get() + (file_ != nullptr ? chunk : capacity_ - line_room);
}

void TextBuffer::put_block(const char* t, size_t k)
{
    if (file_ != nullptr) {
        write_out();
        if (k > 0 && std::fwrite(t, 1, k, file_) != k)
            failed_ = true;
        return;
    }
    size_t n = size();
    if (n + k + line_room > capacity_)
        grow(std::max(2 * capacity_, n + k + chunk + line_room), n);
    put(t, k);
}

void TextBuffer::finish()
{
    if (file_ != nullptr)
        write_out();
}
