#pragma once
// The catalogue files compiled into the program (embedded_catalogs.cpp is generated).

#include <cstddef>
#include <span>

namespace locales {

struct EmbeddedFile {
  const char* name;  // "en.json"
  const unsigned char* data;
  std::size_t size;
};

std::span<const EmbeddedFile> embeddedFiles();

}  // namespace locales
