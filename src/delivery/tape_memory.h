// Memory for the JSON tape, about the size of its message (eight bytes a value). The
// first touch of each page of fresh memory is a page fault, and on some machines (virtual
// ones above all) the faults of a large tape cost more than reading the message: a large
// block therefore asks the system for huge pages where it offers them, so that a tape of
// 100 MB takes some fifty faults instead of twenty-five thousand.
#pragma once

#include <cstddef>

namespace vantrel::json_detail {

// `block` of `old_bytes` (null and 0 for a first block, else a block from GrowTape)
// grown to `new_bytes`, its contents kept, the rest not initialised; it may move. Throws
// std::bad_alloc, leaving `block` as it was.
void* GrowTape(void* block, std::size_t old_bytes, std::size_t new_bytes);

// Releases `block` of `bytes`, as GrowTape last made it; a null `block` is ignored.
void FreeTape(void* block, std::size_t bytes);

}  // namespace vantrel::json_detail
