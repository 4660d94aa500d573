// White space, as the program knows it in names and numbers: what start-up trims from
// the names of a trigger message, set-up from the backout queue's name, and the option
// parser from around an integer. It is the set that Python's str.strip() and int() take
// for ASCII text.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Blank, tab, line feed, vertical tab, form feed, carriage return and 0x1C to 0x1F; a NUL
// is not white space.
bool IsWhiteSpace(unsigned char c);

// `text` without its leading and trailing white space.
std::string TrimWhiteSpace(std::string_view text);

}  // namespace vantrel
