#pragma once
// Naming an executable that carries no description of its own.

#include <string>

namespace sys {

// The last element of a path without its extension: the part from the last dot that
// follows the last '\' or '/' is dropped; a name without such a dot stays whole.
inline std::string fileNameStem(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace sys
