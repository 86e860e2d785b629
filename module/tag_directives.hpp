// The %TAG directives of a document start, from a handle -> prefix mapping.
#pragma once

#include <yaml.h>

#include "source.hpp"

namespace ymod {

// Tag directive collection into a fixed buffer of 128 entries. The source
// is read again for the truth test, the length, the iteration and every
// subscript. False with an exception set.
struct TagDirectives {
    static constexpr int kCapacity = 128;
    yaml_tag_directive_t entries[kCapacity];
    yaml_tag_directive_t* start = nullptr;
    yaml_tag_directive_t* end = nullptr;
    // Keeps the texts of every entry alive until the document start is built.
    Ref cache[2 * kCapacity];
    bool collect(const Source& tags);
};

}  // namespace ymod
