// The fast reader of the JSON check: reads a text by its structural index
// (json_structure.h) into a document, or gives up. It gives up on every text that is not
// JSON, and on the few valid ones it does not take (nesting too deep); the byte reader
// of the JSON check then decides and words the fault. Since both build through the same
// TapeBuilder, a text it accepts has exactly the tape the byte reader would give it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "delivery/json_structure.h"
#include "delivery/json_tape_builder.h"
#include "delivery/json_value.h"

namespace vantrel::json_detail {

// Reads `text` (below 4 GiB) into `document` with the index made at `level`; false when
// it gives up, leaving `document` partly built, or when `level` is kNone. `places` is
// the index's working memory.
bool ReadWithIndex(std::string_view text, JsonDocument& document, TapeScratch& scratch,
                   std::vector<std::uint32_t>& places, SimdLevel level);

}  // namespace vantrel::json_detail
