/*
 * Parses desktop entry files in two layers. forEachMainKey() walks the lines and passes on each
 * key of the main group with its value trimmed and unescaped, and mainGroup() collects those into
 * a map. execWords() is a separate second step for an Exec value that has already been through
 * that unescaping, since quoting has its own backslash rules.
 */
#include "system/desktopfile_x11.h"

#include <fstream>

namespace sys::desktop {

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

std::string unescapeValue(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        // Covers the double backslash, and drops the backslash before any other character: "\;"
        // becomes ";".
        out += v[i];
    }
  }
  return out;
}

std::vector<std::string> execWords(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // Tested before the quote state, so "%%" collapses inside quotes too. Other codes such as "%f"
    // stay in the words untouched.
    if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      word += '%';
      inWord = true;
      ++i;
    } else if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += (c == '\\' && i + 1 < exec.size()) ? exec[++i] : c;
      }
    } else if (c == '"') {
      // Setting inWord here lets an empty pair of quotes yield an empty word.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void forEachMainKey(const std::filesystem::path& file,
                    const std::function<void(const std::string& key, const std::string& value)>& visit) {
  std::ifstream in(file);
  std::string line;
  bool inMain = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inMain = line == "[Desktop Entry]";
      continue;
    }
    if (!inMain) continue;
    // Splits at the first "=" only, so "Exec=env A=1 app" keeps "env A=1 app" whole.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Trimming comes before unescaping, so a leading space written as "\s" survives.
    visit(trim(line.substr(0, eq)), unescapeValue(trim(line.substr(eq + 1))));
  }
}

std::map<std::string, std::string> mainGroup(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  forEachMainKey(file,
                 [&keys](const std::string& key, const std::string& value) { keys.emplace(key, value); });
  return keys;
}

}  // namespace sys::desktop
