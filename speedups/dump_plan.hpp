// The native dump of one document of plain data: what the stock
// representer, resolver and serializer would hand libyaml, decided in one
// pass over the data, then written in a second.
//
// The first pass (`build`) reads the data only: it checks every value's
// type, makes each scalar's text and its tag, style and implicit flags,
// orders every mapping's pairs, and numbers the anchors of objects reached
// twice in the order the serializer's anchoring pass would. It declines
// (nothing written, no exception set) whenever the data holds anything it
// does not reproduce exactly. It runs with the cyclic collector held off,
// so no finaliser (no Python code at all) can change the data under it,
// and copies every scalar's text into memory of its own, so the second
// pass (`write`) reads no Python object and writes the data as it was,
// whatever the output stream's write() does meanwhile.
#pragma once

#include <vector>

#include "../module/emitter_object.hpp"
#include "identity_table.hpp"

namespace ymod {

// Which stock dumper family the plan stands in for.
enum class DumpMode : unsigned char {
    base,  // BaseRepresenter + BaseResolver
    safe,  // SafeRepresenter + Resolver
    full,  // Representer + Resolver: the safe types it writes as SafeRepresenter does
};

// The representer settings a document is written with.
struct DumpSettings {
    DumpMode mode = DumpMode::safe;
    yaml_scalar_style_t style = YAML_PLAIN_SCALAR_STYLE;  // default_style as the serializer reads it
    bool style_plain = true;  // default_style None or "": such scalars count as plain for flow
    int flow = 0;             // default_flow_style: 0 block, 1 flow, -1 None (flow iff all plain)
    bool sort_keys = true;
};

enum class Built { ok, declined, failed };

class DumpPlan {
public:
    explicit DumpPlan(const DumpSettings& settings) : settings_(settings) {}
    ~DumpPlan();
    DumpPlan(const DumpPlan&) = delete;
    DumpPlan& operator=(const DumpPlan&) = delete;

    // First pass. failed: an exception is set (a memory error); declined:
    // none is set and nothing may be written. The plan's own containers
    // throw std::bad_alloc when memory runs out: the caller turns it into
    // MemoryError.
    Built build(PyObject* data);

    // Second pass: the document start, every event, the document end. 0, or
    // -1 with the exception of the write or of libyaml set.
    int write(CEmitterObject* self);

private:
    enum Op : unsigned char { kScalar, kSequence, kMapping, kSequenceEnd, kMappingEnd, kAlias };
    struct Step {
        yaml_char_t* value; // scalars: the value's UTF-8 bytes and a NUL, malloc'd (libyaml's to free)
        int length;
        int node;           // index into anchors_, -1 for an object written in full
        Op op;
        unsigned char tag;  // Tag
        unsigned char style;   // scalars: yaml_scalar_style_t; collections: flow flag
        unsigned char flags;   // bit 0 plain implicit (collections: implicit), bit 1 quoted implicit
    };
    // 0 declined, 1 a plain scalar (for the flow rule), 2 any other node;
    // -1 failed.
    int visit(PyObject* o, int depth);
    int scalar(const char* text, Py_ssize_t length, unsigned char tag, int node, bool literal);
    int scalar_owned(yaml_char_t* value, Py_ssize_t length, unsigned char tag, int node, bool literal);
    int collection(PyObject* o, Op op, unsigned char tag, bool implicit, int node, int depth);
    struct Pair {
        const char* text;   // the key's UTF-8 bytes, while str keys are sorted
        Py_ssize_t length;
        PyObject* key;
        PyObject* value;
    };
    static bool text_before(const Pair& a, const Pair& b);
    int mapping_pairs(PyObject* o, bool is_set);
    int key_allowed(PyObject* key, int depth) const;

    DumpSettings settings_;
    std::vector<Step> steps_;
    std::vector<int> anchors_;               // per keyed object: anchor number, 0 for none
    IdentityTable seen_;                     // keyed object -> index into anchors_
    int anchor_count_ = 0;
    std::vector<Pair> pairs_;                // the pairs of the mappings being visited, outermost first
    std::vector<PyObject*> held_;            // owned: the sorted pair lists
};

// Prepares the datetime C API and the sort key for this unit (module
// execution); 0, or -1 with an exception set.
int init_dump_plan();

}  // namespace ymod
