// Search per keystroke over a realistic history, and the load-time cost of the search
// texts (folding every item once).
#include "core/search.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QStringList>
#include <random>

namespace {

// About one word in ten carries an accent or is in another script.
const QStringList asciiWords = {
    QStringLiteral("the"),
    QStringLiteral("meeting"),
    QStringLiteral("report"),
    QStringLiteral("draft"),
    QStringLiteral("please"),
    QStringLiteral("review"),
    QStringLiteral("budget"),
    QStringLiteral("Project"),
    QStringLiteral("deadline"),
    QStringLiteral("and"),
    QStringLiteral("of"),
    QStringLiteral("to"),
    QStringLiteral("Monday"),
    QStringLiteral("server"),
    QStringLiteral("error"),
    QStringLiteral("customer"),
    QStringLiteral("invoice"),
    QStringLiteral("with"),
    QStringLiteral("for"),
    QStringLiteral("update"),
    QStringLiteral("Notes"),
    QStringLiteral("schedule"),
    QStringLiteral("team"),
    QStringLiteral("release"),
    QStringLiteral("build"),
    QStringLiteral("is"),
    QStringLiteral("in"),
    QStringLiteral("TODO:"),
    QStringLiteral("https://example.org/a/b"),
    QStringLiteral("2026-03-04"),
    QStringLiteral("42"),
};
const QStringList otherWords = {
    QStringLiteral("café"),  QStringLiteral("niño"),   QStringLiteral("España"), QStringLiteral("größe"),
    QStringLiteral("Łódź"),  QStringLiteral("naïve"),  QStringLiteral("déjà"),   QStringLiteral("Ελλάδα"),
    QStringLiteral("東京"),  QStringLiteral("Привет"), QStringLiteral("façade"), QStringLiteral("Ærø"),
    QStringLiteral("crème"), QStringLiteral("São"),    QStringLiteral("İzmir"),  QStringLiteral("résumé"),
};
const QStringList apps = {
    QStringLiteral("Word"),    QStringLiteral("Firefox"), QStringLiteral("Terminal"),
    QStringLiteral("Slack"),   QStringLiteral("Notepad"), QStringLiteral("Visual Studio Code"),
    QStringLiteral("Outlook"), QStringLiteral("Excel"),   QStringLiteral(""),
};

QList<ItemPtr> makeHistory(int count) {
  std::mt19937 rng(20260304);
  auto pick = [&](const QStringList& list) { return list.at(int(rng() % list.size())); };
  QList<ItemPtr> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    Item item;
    item.ID = QString::number(i);
    item.Source.Name = pick(apps);
    const unsigned shape = rng() % 20;
    if (shape == 0) {
      item.Kind = kind::Image;
      item.Image = item.ID + QStringLiteral(".png");
    } else if (shape == 1) {
      item.Kind = kind::Files;
      for (int f = 0; f < 2; ++f) {
        item.Files.append(QStringLiteral("C:\\Users\\ana\\Documents\\") + pick(asciiWords) + u'-' +
                          pick(otherWords) + QStringLiteral(".docx"));
      }
      item.Text = item.Files.join(u'\n');
    } else {
      item.Kind = kind::Text;
      QString text;
      while (text.size() < 300) {
        if (!text.isEmpty()) text += rng() % 12 == 0 ? u'\n' : u' ';
        text += rng() % 10 == 0 ? pick(otherWords) : pick(asciiWords);
      }
      item.Text = text;
    }
    item.search = searchKey(item);
    items.append(std::make_shared<const Item>(std::move(item)));
  }
  return items;
}

const QList<ItemPtr>& history(int count) {
  static const QList<ItemPtr> small = makeHistory(2500);
  static const QList<ItemPtr> large = makeHistory(25000);
  return count == 2500 ? small : large;
}

// One keystroke: fold and split the query, then scan every item.
void search(benchmark::State& state, const QString& query) {
  const QList<ItemPtr>& items = history(int(state.range(0)));
  qsizetype found = 0;
  for (auto _ : state) {
    const QList<ItemPtr> result = filterItems(items, queryWords(query));
    found = result.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = double(found);
}

void BM_SearchTwoWords(benchmark::State& state) {
  search(state, QStringLiteral("Café repo"));
}
void BM_SearchOneLetter(benchmark::State& state) {
  search(state, QStringLiteral("e"));
}
void BM_SearchNoMatch(benchmark::State& state) {
  search(state, QStringLiteral("zzyzx"));
}

// What building the search texts costs at load.
void BM_Fold(benchmark::State& state) {
  const QList<ItemPtr>& items = history(int(state.range(0)));
  for (auto _ : state) {
    for (const ItemPtr& item : items) benchmark::DoNotOptimize(fold(item->Text));
  }
}

void BM_SearchKey(benchmark::State& state) {
  const QList<ItemPtr>& items = history(int(state.range(0)));
  for (auto _ : state) {
    for (const ItemPtr& item : items) benchmark::DoNotOptimize(searchKey(*item));
  }
}

}  // namespace

BENCHMARK(BM_SearchTwoWords)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchOneLetter)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchNoMatch)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fold)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKey)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
