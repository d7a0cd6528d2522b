#pragma once
// Reading freedesktop desktop entry files: the value escapes, the words of an Exec line and
// the keys of the main group.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sys::desktop {

std::string trim(const std::string& s);

// A string value with its \s, \n, \t, \r and \\ escapes resolved.
std::string unescapeValue(const std::string& v);

// The words of an (unescaped) Exec value: double quotes group, inside them a backslash
// escapes the next character, and "%%" is a literal "%".
std::vector<std::string> execWords(const std::string& exec);

// Calls visit(key, value) for each key of the "[Desktop Entry]" group in file order, its
// value unescaped; never when the file cannot be read. Localised keys ("Name[es]") come
// under their full name.
void forEachMainKey(const std::filesystem::path& file,
                    const std::function<void(const std::string& key, const std::string& value)>& visit);

// The keys of the "[Desktop Entry]" group with their unescaped values, the first of a
// repeated key kept; empty when the file cannot be read.
std::map<std::string, std::string> mainGroup(const std::filesystem::path& file);

}  // namespace sys::desktop
