// What naming and colouring a copy's application costs: the desktop-entry name looked up
// on the UI thread at every copy (index warm, and rebuilt as after an install), and the
// accent colour of a 128-pixel icon, computed once per application and run.

#include "core/color.h"
#include "support/pngwriter.h"
#include "system/system.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A desktop-sized set of entries: 300 applications, one of them the looked-up program.
struct Desktop {
  fs::path root = fs::temp_directory_path() / ("vellumbox-bench-" + std::to_string(getpid()));
  std::string exe;

  Desktop() {
    fs::create_directories(root / "bin");
    for (const char* d : {"a/applications", "b/applications"}) fs::create_directories(root / d);
    for (int i = 0; i < 300; ++i) {
      const std::string name = "app" + std::to_string(i);
      const fs::path bin = root / "bin" / name;
      std::ofstream(bin) << "#!/bin/sh\n";
      fs::permissions(bin, fs::perms::owner_all);
      std::ofstream(root / "a/applications" / (name + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=Application " << i << "\nExec=" << name
          << " %U\nIcon=" << name << "\n[Desktop Action New]\nName=New\nExec=" << name << " --new\n";
    }
    fs::copy(root / "a/applications", root / "b/applications",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    exe = (root / "bin/app150").string();
    setenv("PATH", ("/usr/local/bin:/usr/bin:/bin:" + (root / "bin").string()).c_str(), 1);
    setenv("XDG_DATA_DIRS", "/nonexistent", 1);
    useDataHome("a");
  }
  ~Desktop() { fs::remove_all(root); }

  void useDataHome(const char* which) { setenv("XDG_DATA_HOME", (root / which).c_str(), 1); }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

void BM_NameAtEveryCopy(benchmark::State& state) {
  Desktop& d = desktop();
  if (sys::fileDescription(d.exe) != "Application 150") state.SkipWithError("entry not found");
  for (auto _ : state) benchmark::DoNotOptimize(sys::fileDescription(d.exe));
}
BENCHMARK(BM_NameAtEveryCopy);

// Switching between two equal folders makes every look-up read all 300 entries again.
void BM_NameAfterInstall(benchmark::State& state) {
  Desktop& d = desktop();
  bool flip = false;
  for (auto _ : state) {
    d.useDataHome((flip = !flip) ? "b" : "a");
    benchmark::DoNotOptimize(sys::fileDescription(d.exe));
  }
  d.useDataHome("a");
}
BENCHMARK(BM_NameAfterInstall)->Unit(benchmark::kMillisecond);

void BM_DominantColor128(benchmark::State& state) {
  std::vector<testpng::Rgba> px(128 * 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      px[std::size_t(y * 128 + x)] = {std::uint8_t(x * 2), std::uint8_t(y * 2), 90,
                                      std::uint8_t(x < 8 ? 0 : 255)};
  const QByteArray png = testpng::encode(128, 128, px);
  for (auto _ : state) benchmark::DoNotOptimize(dominantColor(png));
}
BENCHMARK(BM_DominantColor128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
