// Names and icons of applications from their freedesktop desktop entries: an entry
// belongs to an executable when its Exec or TryExec program, found on PATH and followed
// through symbolic links, is that executable.
//
// The name is asked for on every copy, on the UI thread, so the entries are read once
// into an index that is rebuilt only when a folder of entries or the environment changes.

#include "system/desktopfile_x11.h"
#include "system/system.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace sys {

namespace {

struct Entry {
  std::string name;
  std::string icon;
  bool visible = true;  // NoDisplay is not true
};

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The folders holding entries, most important first.
std::vector<fs::path> applicationDirs() {
  std::vector<fs::path> dirs;
  std::string home = env("XDG_DATA_HOME");
  if (home.empty() && !env("HOME").empty()) home = env("HOME") + "/.local/share";
  if (!home.empty()) dirs.push_back(fs::path(home) / "applications");
  std::string data = env("XDG_DATA_DIRS");
  if (data.empty()) data = "/usr/local/share:/usr/share";
  for (const std::string& d : split(data, ':')) dirs.push_back(fs::path(d) / "applications");
  return dirs;
}

// The program an Exec line starts, past an "env NAME=value" prefix.
std::string execProgram(const std::string& exec) {
  const std::vector<std::string> words = desktop::execWords(exec);
  std::size_t i = 0;
  if (i < words.size() && fs::path(words[i]).filename() == "env") {
    ++i;
    while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
  }
  return i < words.size() ? words[i] : std::string();
}

// The real executable a program word names: a path as it is, a bare name through PATH.
std::optional<std::string> resolve(const std::string& program, const std::vector<std::string>& pathDirs) {
  if (program.empty()) return std::nullopt;
  std::error_code ec;
  auto real = [&](const fs::path& p) -> std::optional<std::string> {
    if (!fs::is_regular_file(p, ec) || access(p.c_str(), X_OK) != 0) return std::nullopt;
    fs::path c = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    return c.string();
  };
  if (program.find('/') != std::string::npos) return real(program);
  for (const std::string& dir : pathDirs)
    if (auto r = real(fs::path(dir) / program)) return r;
  return std::nullopt;
}

struct Parsed {
  Entry entry;
  std::string exec, tryExec;
  bool application = false, hidden = false;
};

Parsed parse(const fs::path& file) {
  Parsed p;
  desktop::forEachMainKey(file, [&p](const std::string& key, const std::string& value) {
    if (key == "Type")
      p.application = value == "Application";
    else if (key == "Name")
      p.entry.name = value;
    else if (key == "Icon")
      p.entry.icon = value;
    else if (key == "Exec")
      p.exec = value;
    else if (key == "TryExec")
      p.tryExec = value;
    else if (key == "Hidden")
      p.hidden = value == "true";
    else if (key == "NoDisplay")
      p.entry.visible = value != "true";
  });
  return p;
}

// What the index was built from; a difference means it is stale.
struct Stamp {
  std::vector<std::string> envs;
  std::vector<std::pair<std::string, fs::file_time_type>> dirs;  // min() when missing
  bool operator==(const Stamp&) const = default;
};

fs::file_time_type modified(const fs::path& dir) {
  std::error_code ec;
  const auto t = fs::last_write_time(dir, ec);
  return ec ? fs::file_time_type::min() : t;
}

class Index {
public:
  std::optional<Entry> find(const std::string& exePath) {
    std::error_code ec;
    fs::path real = fs::canonical(exePath, ec);
    const std::string key = ec ? exePath : real.string();
    std::lock_guard lock(m_mu);
    if (!m_built || currentStamp() != m_stamp) build();
    auto it = m_byExe.find(key);
    if (it == m_byExe.end()) return std::nullopt;
    return it->second;
  }

private:
  static std::vector<std::string> envs() {
    return {env("XDG_DATA_HOME"), env("HOME"), env("XDG_DATA_DIRS"), env("PATH")};
  }

  // The same folders as last time, looked at again.
  Stamp currentStamp() const {
    Stamp s{envs(), {}};
    for (const auto& [dir, time] : m_stamp.dirs) s.dirs.emplace_back(dir, modified(dir));
    return s;
  }

  void build() {
    m_byExe.clear();
    m_stamp = Stamp{envs(), {}};
    const std::vector<std::string> pathDirs = split(env("PATH"), ':');
    std::set<std::string> seenIds;  // an entry hides those of the same id further down
    for (const fs::path& root : applicationDirs()) {
      m_stamp.dirs.emplace_back(root.string(), modified(root));
      std::vector<std::pair<std::string, fs::path>> files;  // desktop id, file
      std::error_code ec;
      for (auto it =
               fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) {
          m_stamp.dirs.emplace_back(it->path().string(), modified(it->path()));
        } else if (it->path().extension() == ".desktop") {
          std::string id = it->path().lexically_relative(root).string();
          std::replace(id.begin(), id.end(), '/', '-');
          files.emplace_back(id, it->path());
        }
      }
      std::sort(files.begin(), files.end());
      for (const auto& [id, file] : files) {
        if (!seenIds.insert(id).second) continue;
        const Parsed p = parse(file);
        if (!p.application || p.hidden) continue;
        for (const std::string& program : {execProgram(p.exec), p.tryExec}) {
          const auto exe = resolve(program, pathDirs);
          if (!exe) continue;
          auto [at, inserted] = m_byExe.emplace(*exe, p.entry);
          // A shown entry names the application better than a hidden helper's.
          if (!inserted && !at->second.visible && p.entry.visible) at->second = p.entry;
        }
      }
    }
    m_built = true;
  }

  std::mutex m_mu;
  bool m_built = false;                  // guarded by m_mu
  Stamp m_stamp;                         // guarded by m_mu
  std::map<std::string, Entry> m_byExe;  // guarded by m_mu; real executable → entry
};

Index& index() {
  static Index instance;
  return instance;
}

}  // namespace

std::string fileDescription(const std::string& path) {
  const auto e = index().find(path);
  return e ? desktop::trim(e->name) : std::string();
}

std::string desktopIconName(const std::string& exePath) {
  const auto e = index().find(exePath);
  return e ? desktop::trim(e->icon) : std::string();
}

}  // namespace sys
