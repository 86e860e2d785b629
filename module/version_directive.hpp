// The %YAML directive of a document start, from a dumper's version option.
#pragma once

#include <yaml.h>

#include "state.hpp"

namespace ymod {

// Version rule: a true version gives the directive (major, minor) from
// version[0] and version[1]; a false one none. False with an exception set.
struct VersionDirective {
    yaml_version_directive_t value{};
    yaml_version_directive_t* pointer = nullptr;
    bool convert(PyObject* version);
};

}  // namespace ymod
