#pragma once

#include <string_view>

// A look over the text of a JSON string (between its quotes) for what needs
// simdjson's own reading of the string: an escape ('\'), or a control
// character (below 0x20), which JSON allows only escaped. A text without
// either is its own value. The screenshots' text is megabytes, so the bulk is
// looked at 128 bytes at a time with AVX2 where the processor has it
// (16 at a time with SSE2 otherwise).
namespace JsonTextScan {

bool needsUnescape(std::string_view text);

// The same with SSE2 and the plain loop only, whatever needsUnescape would
// use; lets the tests cover every width on one machine.
bool needsUnescapeNarrow(std::string_view text);

}  // namespace JsonTextScan
