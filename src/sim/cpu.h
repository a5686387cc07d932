// The SC62015 executing: instructions decoded by the disassembler's
// patterns (encode/patterns.h) and carried out on a Machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "encode/patterns.h"
#include "sim/machine.h"

// One operand of a decoded instruction.
struct SimOperand {
    uint8_t kind;    // OperandKind
    uint8_t sub;     // RegisterCode, InternalMode (the prebyte's) or ExternalMode
    uint8_t ptr;     // [p] forms: the pointer register; [(n)] forms: the cell's InternalMode
    uint8_t n;       // the internal address byte of (n) and [(n)]
    uint32_t value;  // an immediate, an absolute address or a displacement
};

// An instruction as it executes: the keyword of its pattern, its bytes'
// length (prebyte included), its operands and its states.
struct SimInstruction {
    int16_t keyword;
    uint8_t length;
    uint8_t opcode;  // the byte after the prebyte
    uint8_t operands;
    uint8_t cycles;     // states, or states when a condition does not hold
    uint8_t per_count;  // more states for each unit of I
    uint8_t width;      // the bytes that a move or an exchange carries
    SimOperand op[2];
};

// The states of an instruction by the CPU's table (the count I apart).
void set_cycles(SimInstruction& in);

// Why a run stopped.
enum class Stop : uint8_t {
    none,       // still running
    halt,       // HALT
    off,        // OFF
    until,      // reached the --until address
    steps,      // the --steps count executed
    returned,   // the routine of --call returned
    undefined,  // bytes that are no instruction
    unloaded,   // an instruction in memory that holds nothing
};

class Trace;

class Cpu {
public:
    // The patterns are built once (PatternTable()) and shared.
    Cpu(Machine& m, const PatternTable& patterns);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    Machine& machine() { return m_; }

    // Addresses where a run ends before the instruction there, and where a
    // routine returns at once, as RET after CALL and RETF after CALLF.
    void add_until(uint32_t at);
    void add_stub(uint32_t at);
    // Pushes a return address (as CALLF does) whose return, by RET or
    // RETF, ends the run, and goes to the routine at.
    void call(uint32_t at);

    // Writes a line of the trace for each instruction that runs from now
    // on (none: no trace).
    void set_trace(Trace* trace) { trace_ = trace; }
    // Runs until a stop, or after max_steps instructions (0: no limit).
    Stop run(uint64_t max_steps);
    // The instruction at address at, decoded, or false with the reason in
    // why: undefined or unloaded, and the message.
    bool decode(uint32_t at, SimInstruction& in, Stop& why, std::string& message) const;
    // The message of the last stop that was an error.
    const std::string& message() const { return message_; }

private:
    template <bool traced>
    Stop run_until(uint64_t limit);
    Stop step();
    // Carries out an instruction whose bytes the pc has already passed.
    void execute(const SimInstruction& in);
    // The groups of instructions that execute chooses among; kw is the
    // instruction's keyword.
    void execute_move(const SimInstruction& in);
    void execute_stack(const SimInstruction& in, int kw);
    void execute_exchange(const SimInstruction& in, int kw);
    void execute_add(const SimInstruction& in, int kw);
    void execute_logic(const SimInstruction& in, int kw);
    void execute_compare(const SimInstruction& in, int kw);
    void execute_inc_dec(const SimInstruction& in, int kw);
    void execute_block(const SimInstruction& in, int kw);
    void execute_decimal(const SimInstruction& in, int kw);
    void execute_shift(const SimInstruction& in, int kw);
    void execute_jump(const SimInstruction& in, int kw);
    void execute_call(const SimInstruction& in, int kw);
    void execute_control(const SimInstruction& in, int kw);
    void do_return(int width);

    Machine& m_;
    const PatternTable& patterns_;
    // The modes of the first and the second internal operand that each
    // prebyte chooses; first = 0xFF for a byte that is no prebyte.
    uint8_t pre_first_[256];
    uint8_t pre_second_[256];
    std::vector<uint8_t> marks_;  // bit 0: an --until address, bit 1: a stub
    // The decoded instructions by address, a 64 KiB page at a time, with
    // the bytes each was decoded from.
    struct Cached {
        uint64_t bytes;  // the first eight bytes
        uint8_t ninth;
        bool valid;
        SimInstruction in;
    };
    std::vector<std::unique_ptr<Cached[]>> cache_;
    bool calling_ = false;  // a --call routine runs
    uint32_t call_frame_ = 0, call_s_ = 0;
    int last_call_width_ = 3;
    Stop stopped_ = Stop::none;
    std::string message_;
    Trace* trace_ = nullptr;
};
