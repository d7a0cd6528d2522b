#pragma once
// The clipboard's "HTML Format": a header of byte offsets in front of an HTML document
// that marks the copied fragment.

#include <string>

namespace sys::win {

// The bytes between StartFragment and EndFragment; empty when either offset is missing,
// not a number, or outside the data or the wrong way round.
std::string htmlFragment(const std::string& data);
// A whole "HTML Format" document around the fragment, with its offsets (no trailing NUL).
std::string htmlDocument(const std::string& fragment);

}  // namespace sys::win
