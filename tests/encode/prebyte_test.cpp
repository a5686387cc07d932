// Prebyte selection over every pair of internal-RAM modes in both prebyte
// states, and the address bytes of the external-memory operands.
#include "statement_harness.h"

namespace {

using namespace encode_test;

class Prebyte : public StatementTest {};

constexpr int refused = -1;    // select_prebyte gives 1
constexpr int none = 0;        // nothing to emit
constexpr int forced = 0x100;  // emitted even with automatic prebytes off

// Rows: the first operand's mode, columns: the second's; both by
// InternalMode 0 (BP+n), 1 (PX+n), 2 (PY+n), 3 (BP+PX), 4 (BP+PY), 5 (n), 6 (#n).
const int grid[7][7] = {
    /* (BP+n)  */ {none, refused, 0x23, refused, 0x21, 0x22, 0x22 | forced},
    /* (PX+n)  */ {0x34, refused, 0x37, refused, 0x35, 0x36, 0x36 | forced},
    /* (PY+n)  */ {refused, refused, refused, refused, refused, refused, refused},
    /* (BP+PX) */ {0x24, refused, 0x27, refused, 0x25, 0x26, 0x26 | forced},
    /* (BP+PY) */ {refused, refused, refused, refused, refused, refused, refused},
    /* (n)     */ {0x30, refused, 0x33, refused, 0x31, 0x32, 0x32 | forced},
    /* (#n)    */ {0x30 | forced, refused, 0x33 | forced, refused, 0x31 | forced, 0x32 | forced, 0x32 | forced},
};

TEST_F(Prebyte, EveryPairInBothStates)
{
    for (int automatic : {0, 1}) {
        for (int first = 0; first < 7; ++first) {
            for (int second = 0; second < 7; ++second) {
                SCOPED_TRACE("first " + std::to_string(first) + ", second " + std::to_string(second) +
                             ", auto " + std::to_string(automatic));
                auto_prebyte = automatic;
                int want = grid[first][second];
                bool emitted = want != refused && want != none && (automatic == 1 || (want & forced) != 0);
                uint8_t byte = 0xAA;
                EXPECT_EQ(select_prebyte(first, second, auto_prebyte == 1, byte), want == refused ? 1 : 0);
                EXPECT_EQ(byte, emitted ? want & 0xFF : 0);
            }
        }
    }
}

// A single internal-RAM operand is the first, with 0 as the second.
TEST_F(Prebyte, SingleOperand)
{
    struct Row {
        uint8_t mode;
        int automatic;
        int result;
        uint8_t byte;  // 0: none
    };
    const Row rows[] = {
        // clang-format off
        {0, 0, 0, 0},    {0, 1, 0, 0},    {1, 0, 0, 0},    {1, 1, 0, 0x34}, {3, 1, 0, 0x24},
        {5, 0, 0, 0},    {5, 1, 0, 0x30}, {6, 0, 0, 0x30}, {6, 1, 0, 0x30}, {2, 1, 1, 0},
        // clang-format on
        {4, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + ", auto " + std::to_string(r.automatic));
        auto_prebyte = r.automatic;
        uint8_t byte = 0xAA;
        EXPECT_EQ(select_prebyte(r.mode, 0, auto_prebyte == 1, byte), r.result);
        EXPECT_EQ(byte, r.byte);
    }
}

TEST_F(Prebyte, ModesOutsideTheTableAreRefused)
{
    for (auto modes : {std::pair{7, 0}, std::pair{0, 7}, std::pair{255, 5}, std::pair{5, 255}}) {
        auto_prebyte = 1;
        uint8_t byte = 0xAA;
        EXPECT_EQ(select_prebyte(static_cast<uint8_t>(modes.first), static_cast<uint8_t>(modes.second), auto_prebyte == 1, byte), 1);
        EXPECT_EQ(byte, 0);
    }
}

TEST_F(Prebyte, ExternalOperandBytes)
{
    struct Row {
        uint8_t mode;
        uint8_t a;
        uint8_t d;
        const char* bytes;
        const char* with_b;  // the same with 22h as the other operand's byte
    };
    const Row rows[] = {
        {0, 5, 0x10, "", ""},  // [lmn]: the encoders emit the address themselves
        {1, 5, 0x10, "05", "05 22"},
        {2, 5, 0x10, "85 10", "85 22 10"},
        {3, 5, 0x10, "C5 10", "C5 22 10"},
        {4, 4, 0x10, "24", "24 22"},
        {5, 5, 0x10, "35", "35 22"},
        {6, 5, 0x10, "00 05", "00 05 22"},
        {7, 5, 0x10, "80 05 10", "80 05 22 10"},
        {8, 5, 0x10, "C0 05 10", "C0 05 22 10"},
        {9, 5, 0x10, "", ""},
        {3, 0xC0, 0x01, "80 01", "80 22 01"},  // only the low 8 bits of the sum
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode));
        StatementBytes alone{};
        emit_ext_operand(alone, r.mode, r.a, r.d);
        EXPECT_EQ(capture([&] { (void)finish_statement(ErrorCode::none, alone); }).bytes, r.bytes);
        StatementBytes with_b{};
        emit_ext_operand_with(with_b, r.mode, r.a, 0x22, r.d);
        EXPECT_EQ(capture([&] { (void)finish_statement(ErrorCode::none, with_b); }).bytes, r.with_b);
    }
}

}  // namespace
