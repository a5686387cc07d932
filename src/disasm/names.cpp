#include "disasm/names.h"

#include <cstring>

#include "disasm/text.h"

Names::Names(const std::vector<KnownName>& names, const Places& places, const ByteBits& starts, const ByteBits& targeted)
    : places_(places), starts_(starts), targeted_(targeted), name_at_(names.empty() ? 0 : places.size(), nullptr), any_(!names.empty())
{
    for (const KnownName& n : names) {
        int64_t j = places.index_of(n.address);
        if (j >= 0 && starts[static_cast<size_t>(j)])
            name_at_[static_cast<size_t>(j)] = &n;
        else
            equates_.push_back(&n);
    }
}

bool Names::put(char*& p, int64_t address) const
{
    if (int64_t j = places_.index_of(address); j >= 0) {
        auto i = static_cast<size_t>(j);
        if (named(i)) {
            const std::string& name = name_at_[i]->name;
            std::memcpy(p, name.data(), name.size());
            p += name.size();
            return true;
        }
        if (targeted_[i] && starts_[i]) {
            p = put_label_name(p, static_cast<int32_t>(address));
            return true;
        }
    }
    for (const KnownName* n : equates_)
        if (n->address == address) {
            std::memcpy(p, n->name.data(), n->name.size());
            p += n->name.size();
            return true;
        }
    return false;
}
