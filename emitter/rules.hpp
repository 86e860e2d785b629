// Conversions from Python values to libyaml event fields, shared by the
// event conversion (emit) and the serializer: the scalar and collection
// styles and the stream encoding. The string rule, the version directive and
// the tag directives are module/'s.
//
// Every function returns false with a Python exception set on failure and
// leaves its output unusable then.
#pragma once

#include <yaml.h>

#include "../module/source.hpp"
#include "../module/tag_directives.hpp"
#include "../module/text.hpp"
#include "../module/version_directive.hpp"
#include "cemitter.hpp"

namespace ymod {

// Style table (== against "'", "\"", "|", ">" in this order; plain otherwise).
bool scalar_style(PyObject* style, yaml_scalar_style_t* out);

// Stream encoding table plus the text output rule: a None encoding turns
// text output on; text output always means UTF-8. The source is read once
// for each comparison and once more for the None test.
bool stream_encoding(CEmitterObject* self, const Source& encoding, yaml_encoding_t* out);

// Internal operations, as stored in the operation table.
int object_to_event(CEmitterObject* self, PyObject* event_object, yaml_event_t* event);
int anchor_node(CEmitterObject* self, PyObject* node);
int serialize_node(CEmitterObject* self, PyObject* node, PyObject* parent, PyObject* index);

}  // namespace ymod
