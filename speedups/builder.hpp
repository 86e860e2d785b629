// The native loader's construction: the objects of one document straight
// from libyaml's events, as the stock safe (or base) loader builds them from
// the composed nodes.
//
// Only what the stock pipeline does with certainty is done here: plain and
// tagged scalars of the standard types, sequences, mappings, sets, ordered
// maps and pairs, aliases to the very same objects, merge keys whose sources
// are complete mappings. Everything else declines (a tag of another kind, a
// value the native constructors do not take, an unhashable key, a merge the
// pipeline would refuse or read differently, an undefined or repeated
// anchor, nesting beyond the depth bound): the caller then hands the whole
// call to the Python pipeline, which raises exactly its own error or builds
// exactly its own data.
#pragma once

#include "source.hpp"

namespace ymod {

// `source`'s current event is a document start. On `done`, `out` holds the
// document's data and the current event is the document end.
// `base`: every scalar a str, every tag ignored (the base loader).
Outcome build_document(EventSource& source, bool base, Ref& out);

}  // namespace ymod
