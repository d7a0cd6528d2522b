// "settings.json" with a long list of excluded applications: opening it (read, decode,
// repair) and adding one more, at two lengths, so that the ratio shows how the cost grows
// (linear: 5x the entries, about 5x the time).

#include "core/excludedapps.h"
#include "core/settings.h"
#include "core/settingsjson.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace {

// n distinct entries, every tenth one repeated (repeats are what the repair looks for).
Settings withExcluded(int n) {
  Settings s;
  s.Language = QStringLiteral("en");
  for (int i = 0; i < n; ++i) {
    const ExcludedApp app{QStringLiteral("App %1").arg(i), QString(), QStringLiteral("/opt/%1").arg(i)};
    s.ExcludedApps.append(app);
    if (i % 10 == 0) s.ExcludedApps.append(app);
  }
  return s;
}

// One settings file per length, made once.
const QString& settingsFile(int n) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
  static std::map<int, QString> paths;
  auto& dir = dirs[n];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    paths[n] = dir->filePath(QStringLiteral("settings.json"));
    QFile f(paths[n]);
    f.open(QIODevice::WriteOnly);
    f.write(encodeSettings(withExcluded(n)));
  }
  return paths[n];
}

void BM_OpenSettings(benchmark::State& state) {
  const int n = int(state.range(0));
  const QString& path = settingsFile(n);
  for (auto _ : state) {
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    if (store->Get().ExcludedApps.size() != n) state.SkipWithError("the file was not read whole");
    benchmark::DoNotOptimize(store);
  }
  state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_OpenSettings)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_AddExcludedApp(benchmark::State& state) {
  const QList<ExcludedApp> list = withExcluded(int(state.range(0))).ExcludedApps;
  const SourceApp app{QStringLiteral("New"), QStringLiteral("new.app"), QStringLiteral("/opt/new"), {}, {}};
  for (auto _ : state) benchmark::DoNotOptimize(addExcludedApp(list, app));
}
BENCHMARK(BM_AddExcludedApp)->Arg(20'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
