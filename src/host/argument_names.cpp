/*
 * Holds one process-wide table, replaced whole by the setter and handed out by reference without a
 * lock.
 */
#include "host/argument_names.hpp"

namespace ovelo {
namespace {

ArgumentNames& kept() {
    static ArgumentNames names;
    return names;
}

}  // namespace

void keep_argument_names(ArgumentNames names) { kept() = std::move(names); }

const ArgumentNames& argument_names() { return kept(); }

}  // namespace ovelo
