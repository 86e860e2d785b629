/*
 * Emits the document start and end events from options stored on the emitter by __init__: the
 * version, the tag directives and the implicit start and end flags. The serializer calls them
 * around each document.
 */
#include "documents.hpp"

#include "emitter_entry.hpp"
#include "tag_directives.hpp"
#include "version_directive.hpp"

namespace ymod {

int emit_document_start(CEmitterObject* self) {
    yaml_event_t event;
    {
        // The directive objects live only inside this block, which ends before guarded_emit runs.
        VersionDirective version;
        if (!version.convert(self->document_version)) return -1;
        TagDirectives tags;
        if (!tags.collect(Source{self->document_tags, nullptr})) return -1;
        if (!yaml_document_start_event_initialize(&event, version.pointer, tags.start, tags.end,
                                                  self->implicit_start)) {
            return no_memory();
        }
    }
    return guarded_emit(self, &event);
}

int emit_document_end(CEmitterObject* self) {
    yaml_event_t event;
    yaml_document_end_event_initialize(&event, self->implicit_end);
    return guarded_emit(self, &event);
}

}  // namespace ymod
