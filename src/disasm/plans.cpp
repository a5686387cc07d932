#include "disasm/plans.h"

#include "text/instruction_text.h"

namespace {

// The sink that makes a plan: its text, and the places of the bytes of
// each number; a plan that outgrows its room is marked general.
struct PlanSink {
    Plan& plan;
    const Pattern& pattern;
    uint8_t operand = 0;  // the operand being written
    size_t used = 0;      // the text so far
    void text(const char* t)
    {
        size_t k = std::strlen(t);
        if (used + k > sizeof plan.text || plan.length[plan.numbers] + k > 2 * text_block) {
            plan.general = true;
            return;
        }
        std::memcpy(plan.text + used, t, k);
        used += k;
        plan.length[plan.numbers] = static_cast<uint8_t>(plan.length[plan.numbers] + k);
    }
    // Whether each piece can be copied in whole blocks inside the text.
    void check_blocks()
    {
        size_t at = 0;
        for (int k = 0; k <= plan.numbers; ++k) {
            if (at + (plan.length[k] > text_block ? 2 : 1) * text_block > sizeof plan.text)
                plan.general = true;
            at += plan.length[k];
        }
    }
    void number(const OperandInfo&, uint8_t which, int digits)
    {
        if (plan.numbers == 3) {
            plan.general = true;
            return;
        }
        int k = plan.numbers++;
        plan.bytes[k] = static_cast<uint8_t>(digits / 2);
        // The bytes taken, most significant first: as in bytes_value, a
        // middle or high byte alone is the whole number.
        const uint8_t field_of[3] = {from_bytes::low, from_bytes::middle, from_bytes::high};
        int place = 0;
        for (int f = 2; f >= 0; --f) {
            if ((which & field_of[f]) == 0)
                continue;
            int at = -1;
            for (int i = 0; i < pattern.length; ++i)
                if (pattern.slot[i] == operand * 3 + f)
                    at = i;
            if (at < 0 || place >= plan.bytes[k])
                plan.general = true;
            else
                plan.from[k][place++] = static_cast<uint8_t>(at);
        }
    }
};

bool has_address_operand(const Pattern& p)
{
    for (int k = 0; k < p.operands; ++k)
        if (p.op[k].kind == kind_external && p.op[k].sub == em_abs)
            return true;
    return false;
}

}  // namespace

void build_plans(const PatternTable& patterns, PlanSet& plans)
{
    for (int as_n = 0; as_n < 2; ++as_n) {
        plans.of[as_n].reserve(patterns.size());
        for (size_t i = 0; i < patterns.size(); ++i) {
            const Pattern& p = patterns[i];
            // Without internal RAM, both plans are the same.
            if (as_n == 1 && !p.internal) {
                plans.of[1].push_back(plans.of[0][i]);
                continue;
            }
            Plan plan{};
            plan.size = p.length;
            plan.target = static_cast<uint8_t>(p.target);
            plan.address = has_address_operand(p);
            PlanSink sink{plan, p};
            put_instruction(sink, p, p.op, as_n != 0, [&](const OperandInfo&) { return false; });
            sink.check_blocks();
            plans.of[as_n].push_back(plan);
        }
    }
}
