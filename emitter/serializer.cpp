// The serializer: open / serialize / close, the anchoring pass and the
// writing pass over node graphs.
#include "../module/documents.hpp"
#include "layers.hpp"
#include "rules.hpp"

namespace ymod {
namespace {

// Raises the module's SerializerError with the message. It returns -1, so callers can write either
// return serializer_error(...) or serializer_error(...), nullptr.
int serializer_error(const char* message) {
    raise_host_error(names.SerializerError, message);
    return -1;
}

// Unpacks a mapping item into exactly two values (new references).
bool unpack_pair(PyObject* item, Ref& key, Ref& value) {
    auto too_many = [] {
        PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zd)", Py_ssize_t{2});
        return false;
    };
    // The %.1s format prints nothing for n == 1 and "s" otherwise. For example, n=0 gives "need
    // more than 0 values to unpack", and n=1 gives "need more than 1 value to unpack".
    auto too_few = [](Py_ssize_t n) {
        PyErr_Format(PyExc_ValueError, "need more than %zd value%.1s to unpack", n,
                     n == 1 ? "" : "s");
        return false;
    };
    // An exact tuple or list is read directly by size. For example, a 3-tuple fails as too many
    // without touching its items.
    if (PyTuple_CheckExact(item) || PyList_CheckExact(item)) {
        Py_ssize_t n = PySequence_Fast_GET_SIZE(item);
        if (n > 2) return too_many();
        if (n < 2) return too_few(n);
        PyObject** items = PySequence_Fast_ITEMS(item);
        key = Ref::borrow(items[0]);
        value = Ref::borrow(items[1]);
        return true;
    }
    // Any other iterable is stepped through by hand: two items must arrive, and a third must not.
    Ref iterator = Ref::steal(PyObject_GetIter(item));
    if (!iterator) return false;
    Ref got[2];
    for (Py_ssize_t i = 0; i < 2; ++i) {
        got[i] = Ref::steal(PyIter_Next(iterator.get()));
        // A null result with no exception means the iterator ran out after i items, which reports
        // "too few".
        if (!got[i]) return PyErr_Occurred() ? false : too_few(i);
    }
    Ref extra = Ref::steal(PyIter_Next(iterator.get()));
    // A third item means too many. A null result here must still be checked for an error raised by
    // the iterator.
    if (extra) return too_many();
    if (PyErr_Occurred()) return false;
    key = std::move(got[0]);
    value = std::move(got[1]);
    return true;
}

// Calls `fn(item, position)` for every item of `iterable`; stops at the
// first failure.
template <class F>
bool for_each_item(PyObject* iterable, F fn) {
    // Positions count from 0. Normal exhaustion returns true, while an iterator error or a false
    // result from fn returns false.
    Ref iterator = Ref::steal(PyObject_GetIter(iterable));
    if (!iterator) return false;
    for (Py_ssize_t position = 0;; ++position) {
        Ref item = Ref::steal(PyIter_Next(iterator.get()));
        if (!item) return !PyErr_Occurred();
        if (!fn(item.get(), position)) return false;
    }
}

// Slot 0 of the stack holds self, and two more slots hold arguments, so nargs must be at most 2.
// The result is dropped, and only success or failure is reported.
bool call_method(PyObject* self, PyObject* name, PyObject* const* args, size_t nargs) {
    PyObject* stack[3] = {self, nullptr, nullptr};
    for (size_t i = 0; i < nargs; ++i) stack[i + 1] = args[i];
    Ref result = Ref::steal(PyObject_VectorcallMethod(name, stack, nargs + 1, nullptr));
    return static_cast<bool>(result);
}

// 1 when self.resolve(<global kind>, node.value, implicit) == tag is true,
// 0 when not, -1 on failure.
int resolves_to(CEmitterObject* self, PyObject* kind_name, PyObject* node, PyObject* implicit,
                PyObject* tag) {
    // Calls self.resolve(kind, node.value, implicit) with the kind class looked up as a module
    // global. It then applies Python truth to resolved == tag. An error at any step gives -1.
    Ref kind = lookup_global(kind_name);
    if (!kind) return -1;
    Ref value = read_attr(node, names.value);
    if (!value) return -1;
    PyObject* stack[] = {reinterpret_cast<PyObject*>(self), kind.get(), value.get(), implicit};
    Ref resolved = Ref::steal(PyObject_VectorcallMethod(names.resolve, stack, 4, nullptr));
    if (!resolved) return -1;
    Ref same = Ref::steal(PyObject_RichCompare(resolved.get(), tag, Py_EQ));
    if (!same) return -1;
    bool yes;
    if (!truth(same.get(), &yes)) return -1;
    return yes ? 1 : 0;
}

int write_scalar(CEmitterObject* self, PyObject* node, const Text& anchor) {
    Ref tag = read_attr(node, names.tag);
    if (!tag) return -1;
    // plain is 1 when the resolver, told the value is plain, yields node.tag; quoted is the same
    // test with the consts.false_true pair. libyaml uses the two flags to decide whether the tag
    // can be omitted.
    int plain = resolves_to(self, names.ScalarNode, node, consts.true_false, tag.get());
    if (plain < 0) return -1;
    int quoted = resolves_to(self, names.ScalarNode, node, consts.false_true, tag.get());
    if (quoted < 0) return -1;
    Text tag_text, value_text;
    // The tag may be None, which gives a null tag in the event.
    if (!tag_text.convert(tag.get(), true, "tag must be a string")) return -1;
    Ref value = read_attr(node, names.value);
    int length;
    if (!value || !scalar_value(value.get(), value_text, &length)) return -1;
    Ref style_object = read_attr(node, names.style);
    yaml_scalar_style_t style;
    if (!style_object || !scalar_style(style_object.get(), &style)) return -1;
    yaml_event_t event;
    if (!yaml_scalar_event_initialize(&event, anchor.data(), tag_text.data(), value_text.data(),
                                      length, plain, quoted, style)) {
        return no_memory();
    }
    // The anchor comes from the anchoring pass and is null when the node was reached only once.
    return guarded_emit(self, &event);
}

// Sequence and mapping nodes: start event, children, end event.
int write_collection(CEmitterObject* self, PyObject* node, const Text& anchor, bool mapping) {
    Ref tag = read_attr(node, names.tag);
    if (!tag) return -1;
    // implicit is 1 when resolving with implicit=True yields the node's own tag.
    int implicit = resolves_to(self, mapping ? names.MappingNode : names.SequenceNode, node,
                               Py_True, tag.get());
    if (implicit < 0) return -1;
    Text tag_text;
    if (!tag_text.convert(tag.get(), true, "tag must be a string")) return -1;
    Ref flow_style = read_attr(node, names.flow_style);
    bool flow;
    if (!flow_style || !truth(flow_style.get(), &flow)) return -1;
    yaml_event_t event;
    int ok = mapping ? yaml_mapping_start_event_initialize(
                           &event, anchor.data(), tag_text.data(), implicit,
                           flow ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE)
                     : yaml_sequence_start_event_initialize(
                           &event, anchor.data(), tag_text.data(), implicit,
                           flow ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE);
    if (!ok) return no_memory();
    // The start event is emitted before any child. If a child fails, -1 propagates and no end
    // event follows.
    if (guarded_emit(self, &event) < 0) return -1;

    Ref items = read_attr(node, names.value);
    if (!items) return -1;
    bool done;
    if (mapping) {
        // Each pair is unpacked from node.value. The key is written with index None, and then the
        // value is written with the key as its index, so the resolver sees where each node sits.
        done = for_each_item(items.get(), [&](PyObject* item, Py_ssize_t) {
            Ref key, value;
            if (!unpack_pair(item, key, value)) return false;
            if (self->vtab->_serialize_node(self, key.get(), node, Py_None) < 0) return false;
            return self->vtab->_serialize_node(self, value.get(), node, key.get()) == 0;
        });
    } else {
        // A sequence child's index is its position as a Python int, starting at 0.
        done = for_each_item(items.get(), [&](PyObject* item, Py_ssize_t position) {
            Ref index = Ref::steal(PyLong_FromSsize_t(position));
            return index && self->vtab->_serialize_node(self, item, node, index.get()) == 0;
        });
    }
    if (!done) return -1;
    if (mapping) {
        yaml_mapping_end_event_initialize(&event);
    } else {
        yaml_sequence_end_event_initialize(&event);
    }
    return guarded_emit(self, &event);
}

}  // namespace

// First pass over the graph. The first visit to a node records None in anchor_names. A second
// visit replaces that None with a name built from the counter, so the first shared node gets
// id001, the next id002, and so on; %03d only pads, so the 1000th is id1000. Later visits change
// nothing. Only the first visit recurses, which makes cycles terminate.
int anchor_node(CEmitterObject* self, PyObject* node) {
    // DepthGuard bounds recursion on deep or cyclic input; when it cannot enter, -1 is returned.
    DepthGuard depth(self->depth);
    if (!depth.entered()) return -1;
    // Keep the dict alive even if a callback replaces the field.
    Ref anchors = Ref::borrow(self->anchor_names);
    PyObject* found = PyDict_GetItemWithError(anchors.get(), node);
    if (found) {
        if (found == Py_None) {
            ++self->anchor_counter;
            Ref name = Ref::steal(PyUnicode_FromFormat("id%03d", self->anchor_counter));
            if (!name || PyDict_SetItem(anchors.get(), node, name.get()) < 0) return -1;
        }
        return 0;
    }
    if (PyErr_Occurred()) return -1;
    if (PyDict_SetItem(anchors.get(), node, Py_None) < 0) return -1;
    // Released before any Python code runs below, so this pass holds no extra reference to the
    // dict during callbacks.
    anchors.reset();

    Ref cls = read_attr(node, names.dunder_class);
    if (!cls) return -1;
    Ref sequence = lookup_global(names.SequenceNode);
    if (!sequence) return -1;
    bool is_sequence = sequence.get() == cls.get();
    bool is_mapping = false;
    if (!is_sequence) {
        Ref mapping = lookup_global(names.MappingNode);
        if (!mapping) return -1;
        is_mapping = mapping.get() == cls.get();
    }
    // Nodes that are neither sequences nor mappings, such as scalars, have no children to anchor.
    if (!is_sequence && !is_mapping) return 0;
    Ref items = read_attr(node, names.value);
    if (!items) return -1;
    bool done = for_each_item(items.get(), [&](PyObject* item, Py_ssize_t) {
        // A sequence's items are nodes. A mapping's items are unpacked, and the key is anchored
        // before its value.
        if (is_sequence) return self->vtab->_anchor_node(self, item) == 0;
        Ref key, value;
        if (!unpack_pair(item, key, value)) return false;
        return self->vtab->_anchor_node(self, key.get()) == 0 &&
               self->vtab->_anchor_node(self, value.get()) == 0;
    });
    return done ? 0 : -1;
}

// Second pass. The node's anchor is looked up with PyObject_GetItem, so a node unseen by
// anchor_node raises KeyError. A node already written becomes an alias. Otherwise it is marked as
// written, bracketed by descend_resolver(parent, index) and ascend_resolver(), and written as a
// scalar, sequence or mapping.
int serialize_node(CEmitterObject* self, PyObject* node, PyObject* parent, PyObject* index) {
    DepthGuard depth(self->depth);
    if (!depth.entered()) return -1;
    Ref anchors = Ref::borrow(self->anchor_names);
    Ref anchor_object = Ref::steal(PyObject_GetItem(anchors.get(), node));
    if (!anchor_object) return -1;
    anchors.reset();
    Text anchor;
    if (!anchor.convert(anchor_object.get(), true, "anchor must be a string")) return -1;

    Ref emitted = Ref::borrow(self->emitted_nodes);
    // emitted_nodes records every node written in this document, so a second reference, or a cycle
    // back to an ancestor, becomes an alias.
    int seen = PyDict_Contains(emitted.get(), node);
    if (seen < 0) return -1;
    if (seen) {
        if (!anchor.data()) [[unlikely]] {
            // Only a graph that changed between the two passes gets here; an
            // alias without a name would make libyaml fail an assertion.
            return serializer_error(
                "a node is reached twice without an anchor name: the graph changed while it "
                "was serialized");
        }
        yaml_event_t event;
        if (!yaml_alias_event_initialize(&event, anchor.data())) return no_memory();
        return guarded_emit(self, &event);
    }

    Ref cls = read_attr(node, names.dunder_class);
    if (!cls) return -1;
    // Marked before the children are written, so a child that refers back to this node yields an
    // alias instead of endless recursion.
    if (PyDict_SetItem(emitted.get(), node, Py_True) < 0) return -1;
    emitted.reset();
    PyObject* descend_args[] = {parent, index};
    if (!call_method(reinterpret_cast<PyObject*>(self), names.descend_resolver, descend_args, 2)) {
        return -1;
    }
    static PyObject* const* const kinds[] = {&names.ScalarNode, &names.SequenceNode,
                                             &names.MappingNode};
    int kind = -1;
    for (int i = 0; i < 3; ++i) {
        Ref candidate = lookup_global(*kinds[i]);
        if (!candidate) return -1;
        if (candidate.get() == cls.get()) {
            kind = i;
            break;
        }
    }
    // kind follows the order of kinds: 0 is a scalar, 1 a sequence, 2 a mapping. Any other class
    // leaves kind at -1 and writes no event, though the resolver calls still run.
    int written = 0;
    if (kind == 0) {
        written = write_scalar(self, node, anchor);
    } else if (kind > 0) {
        written = write_collection(self, node, anchor, kind == 2);
    }
    if (written < 0) return -1;
    // Reached only when writing succeeded; on failure, -1 returns before ascend_resolver is
    // called.
    if (!call_method(reinterpret_cast<PyObject*>(self), names.ascend_resolver, nullptr, 0)) {
        return -1;
    }
    return 0;
}

// serializer_state runs from -1 (not opened) to 0 (open) to 1 (closed), and open is allowed only
// from -1. The state changes only after the stream start event is emitted, so a failed open can be
// retried.
PyObject* cemitter_open(PyObject* o, PyObject* const*, Py_ssize_t nargsf, PyObject* kwnames) {
    if (!bind_none("open", nargsf, kwnames)) return nullptr;
    CEmitterObject* self = as_emitter(o);
    EmitterEntry entry(self);
    if (!entry) return nullptr;
    if (self->serializer_state == 1) return serializer_error("serializer is closed"), nullptr;
    if (self->serializer_state == 0) return serializer_error("serializer is already opened"), nullptr;
    yaml_encoding_t encoding;
    // The encoding comes from the __init__ option. A None value also switches the output to text.
    if (!stream_encoding(self, Source{self->encoding_option, nullptr}, &encoding)) return nullptr;
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, encoding);
    if (guarded_emit(self, &event) < 0) return nullptr;
    self->serializer_state = 0;
    Py_RETURN_NONE;
}

// Closing an open serializer emits the stream end and sets state 1. Closing again returns None and
// emits nothing, while closing before open is an error.
PyObject* cemitter_close(PyObject* o, PyObject* const*, Py_ssize_t nargsf, PyObject* kwnames) {
    if (!bind_none("close", nargsf, kwnames)) return nullptr;
    CEmitterObject* self = as_emitter(o);
    EmitterEntry entry(self);
    if (!entry) return nullptr;
    if (self->serializer_state == -1) return serializer_error("serializer is not opened"), nullptr;
    if (self->serializer_state == 0) {
        yaml_event_t event;
        yaml_stream_end_event_initialize(&event);
        if (guarded_emit(self, &event) < 0) return nullptr;
        self->serializer_state = 1;
    }
    Py_RETURN_NONE;
}

namespace {

PyObject* const* const serialize_params[] = {&names.node};
const Signature serialize_sig{"serialize", serialize_params, 1, 1};

}  // namespace

// Needs an open serializer. It writes one document: document start, the anchoring pass, the
// writing pass, then document end.
PyObject* cemitter_serialize(PyObject* o, PyObject* const* args, Py_ssize_t nargsf,
                             PyObject* kwnames) {
    PyObject* node;
    if (!bind_args(serialize_sig, args, nargsf, kwnames, &node)) return nullptr;
    CEmitterObject* self = as_emitter(o);
    EmitterEntry entry(self);
    if (!entry) return nullptr;
    if (self->serializer_state == -1) return serializer_error("serializer is not opened"), nullptr;
    if (self->serializer_state == 1) return serializer_error("serializer is closed"), nullptr;

    if (emit_document_start(self) < 0) return nullptr;
    if (self->vtab->_anchor_node(self, node) < 0) return nullptr;
    if (self->vtab->_serialize_node(self, node, Py_None, Py_None) < 0) return nullptr;
    if (emit_document_end(self) < 0) return nullptr;

    // The dicts are replaced and the counter reset only after all four steps succeed. Anchor names
    // then restart for each document, and nodes from an earlier document are never written as
    // aliases.
    Ref emitted = Ref::steal(PyDict_New());
    if (!emitted) return nullptr;
    Ref anchors = Ref::steal(PyDict_New());
    if (!anchors) return nullptr;
    replace_field(self->emitted_nodes, std::move(emitted));
    replace_field(self->anchor_names, std::move(anchors));
    self->anchor_counter = 0;
    Py_RETURN_NONE;
}

}  // namespace ymod
