// Search per keystroke over a realistic history, and the load-time cost of the search
// texts (folding every item once).
#include "core/itemsjson.h"
#include "core/search.h"
#include "core/store.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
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
// Every entry holds at least one character outside ASCII: accented Latin, Greek, Cyrillic or
// Chinese characters. makeHistory draws one text word in ten from here, and the second half of
// each file name.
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

// Images, file lists and texts come in the proportion 1 to 1 to 18, so 2,500 items hold about 125
// images, 125 file lists and 2,250 texts. IDs and creation times are taken afresh in each run.
QList<ItemPtr> makeHistory(int count) {
  // The fixed seed gives the same numbers each time, so the timings of two runs are taken over the
  // same words.
  std::mt19937 rng(20260304);
  // The size is the divisor, so the list must not be empty.
  auto pick = [&](const QStringList& list) { return list.at(int(rng() % list.size())); };
  QList<ItemPtr> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    Item item;
    item.ID = newID();
    item.Created = Timestamp::now();
    item.Source.Name = pick(apps);
    const unsigned shape = rng() % 20;
    if (shape == 0) {
      item.Kind = kind::Image;
      item.Image = item.ID + QStringLiteral(".png");
      item.Width = 1920;
      item.Height = 1080;
      // There is no picture behind the item, so its own ID goes into the hash in place of pixel
      // data.
      item.Hash = hashOf(QStringLiteral("image"), item.ID.toUtf8());
    } else if (shape == 1) {
      item.Kind = kind::Files;
      for (int f = 0; f < 2; ++f) {
        item.Files.append(QStringLiteral("C:\\Users\\ana\\Documents\\") + pick(asciiWords) + u'-' +
                          pick(otherWords) + QStringLiteral(".docx"));
      }
      item.Text = item.Files.join(u'\n');
      item.Hash = hashOf(QStringLiteral("files"), item.Text.toUtf8());
    } else {
      item.Kind = kind::Text;
      QString text;
      // The length is tested before a word is added, so the last word may overrun: 299 characters,
      // a separator and the 23 of the link make 323, the longest text possible.
      while (text.size() < 300) {
        if (!text.isEmpty()) text += rng() % 12 == 0 ? u'\n' : u' ';
        text += rng() % 10 == 0 ? pick(otherWords) : pick(asciiWords);
      }
      item.Text = text;
      item.Hash = hashOf(QStringLiteral("text"), text.toUtf8());
    }
    // The key is built last, when the fields it may draw on are filled, and before the item is
    // frozen as const in the next line.
    item.search = searchKey(item);
    items.append(std::make_shared<const Item>(std::move(item)));
  }
  return items;
}

// The shape of the 10 MB history: texts of 4,000 characters, a tenth of the words accented
// (Latin letters only) and one ASCII word in twenty capitalised, as the memory benchmark's
// texts are; or (language 1 to 3) half the words Spanish, German and Polish ones, mostly
// accented, or Russian, or Chinese and Japanese.
QList<ItemPtr> makeLongHistory(int count, int language = 0) {
  static const QStringList languages[] = {
      {QStringLiteral("café"), QStringLiteral("niño"), QStringLiteral("España"), QStringLiteral("größe"),
       QStringLiteral("naïve"), QStringLiteral("déjà"), QStringLiteral("façade"), QStringLiteral("crème"),
       QStringLiteral("São"), QStringLiteral("résumé")},
      {QStringLiteral("niño"), QStringLiteral("año"), QStringLiteral("está"), QStringLiteral("Straße"),
       QStringLiteral("für"), QStringLiteral("schön"), QStringLiteral("Łódź"), QStringLiteral("źródło"),
       QStringLiteral("się"), QStringLiteral("reunión"), QStringLiteral("el"), QStringLiteral("und")},
      {QStringLiteral("отчёт"), QStringLiteral("работа"), QStringLiteral("встреча"), QStringLiteral("Москва"),
       QStringLiteral("поиск"), QStringLiteral("сервер"), QStringLiteral("обновление"), QStringLiteral("и")},
      {QStringLiteral("東京"), QStringLiteral("天気"), QStringLiteral("会議"), QStringLiteral("報告"),
       QStringLiteral("検索"), QStringLiteral("剪贴板"), QStringLiteral("历史"), QStringLiteral("服务器")},
  };
  // The language is an unchecked index into the four lists, so only 0 to 3 may be passed.
  const QStringList& accented = languages[language];
  const unsigned every = language == 0 ? 10 : 2;
  std::mt19937 rng(4000);
  auto pick = [&](const QStringList& list) { return list.at(int(rng() % list.size())); };
  QList<ItemPtr> items;
  for (int i = 0; i < count; ++i) {
    Item item;
    item.ID = newID();
    item.Created = Timestamp::now();
    item.Kind = kind::Text;
    item.Source.Name = pick(apps);
    QString text;
    while (text.size() < 4000) {
      if (!text.isEmpty()) text += u' ';
      if (rng() % every == 0) {
        text += pick(accented);
      } else {
        QString word = pick(asciiWords).toLower();
        if (rng() % 20 == 0) word[0] = word[0].toUpper();
        text += word;
      }
    }
    // The loop may overrun by part of a word; the cut makes each text exactly 4,000 characters, so
    // 2,500 items hold 10 million whatever the language.
    item.Text = text.left(4000);
    item.Hash = hashOf(QStringLiteral("text"), item.Text.toUtf8());
    item.search = searchKey(item);
    items.append(std::make_shared<const Item>(std::move(item)));
  }
  return items;
}

// Both lists are made at the first call, whichever size is asked for, so that caller waits for
// 27,500 items. The benchmarks call this before their timed loop. Any count but 2500 gets the
// large list.
const QList<ItemPtr>& history(int count) {
  static const QList<ItemPtr> small = makeHistory(2500);
  static const QList<ItemPtr> large = makeHistory(25000);
  return count == 2500 ? small : large;
}

// The same history written as "items.json" and opened as the program opens it.
struct OpenedStore {
  // Declared before the store so that it is destroyed after it: the store lets go of its files
  // before the folder is removed.
  QTemporaryDir dir;
  StorePtr store;
};

// count 0 to 3: the long texts, in the language of that number.
const StorePtr& store(int count) {
  static OpenedStore small, large, longTexts[4];
  // For example, 2 selects the Russian long texts, 2500 the small history and 25000 the large one.
  // Each store is filled at its first use and then shared by the benchmarks that ask for it.
  OpenedStore& opened = count < 4 ? longTexts[count] : count == 2500 ? small : large;
  if (!opened.store) {
    QFile file(opened.dir.filePath(QStringLiteral("items.json")));
    const QList<ItemPtr> items = count < 4 ? makeLongHistory(2500, count) : history(count);
    // From here on count is the number of items expected, no longer a language, so that the check
    // of Len below compares with 2500. It must stay after the two lines that still read the
    // language.
    if (count < 4) count = 2500;
    if (!file.open(QIODevice::WriteOnly) || file.write(itemsjson::encode(items)) < 0) std::abort();
    // Closing writes out what the file object still buffers; without it the store could read a
    // shortened file.
    file.close();
    Result<StorePtr> result = Store::OpenStore(opened.dir.path());
    // A store that opened with fewer items would give timings that look too good, so the run ends
    // here instead.
    if (!result.ok() || result.value()->Len() != count) std::abort();
    opened.store = result.value();
  }
  return opened.store;
}

// One keystroke as the panel makes it.
void storeSearch(benchmark::State& state, const QString& query) {
  // The first call for an argument writes and opens the history; it stands before the loop, so
  // none of that is timed.
  const StorePtr& s = store(int(state.range(0)));
  qsizetype found = 0;
  for (auto _ : state) {
    // The result list dies at the end of each round, so releasing it is part of the measured time.
    const QList<ItemPtr> result = s->Search(query);
    found = result.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = double(found);
}

// The first word differs from the texts' "café" by its capital, and the second is "report" not yet
// typed to its end.
void BM_StoreSearchTwoWords(benchmark::State& state) {
  storeSearch(state, QStringLiteral("Café repo"));
}
// The letter stands in 18 of the 31 ASCII words, so this is the case with a very long result list.
void BM_StoreSearchOneLetter(benchmark::State& state) {
  storeSearch(state, QStringLiteral("e"));
}
// The word is in none of the lists the texts are made from, so this times a search with no results
// to collect.
void BM_StoreSearchNoMatch(benchmark::State& state) {
  storeSearch(state, QStringLiteral("zzyzx"));
}
// The 10 MB history of long texts (the argument 0; 1 to 3 in other languages, searched for
// two words of their own).
void BM_StoreSearchLongTwoWords(benchmark::State& state) {
  // One query per language, in the order of the lists in makeLongHistory. The first word is from
  // that language, in places without its accent ("Nino" for "niño", "Отчет" for "отчёт"); the
  // second aims at "report" among the ASCII words.
  static const QString queries[] = {QStringLiteral("Café repo"), QStringLiteral("Nino repo"),
                                    QStringLiteral("Отчет repo"), QStringLiteral("会議 repo")};
  storeSearch(state, queries[state.range(0)]);
}
void BM_StoreSearchLongNoMatch(benchmark::State& state) {
  storeSearch(state, QStringLiteral("zzyzx"));
}

// The scan alone, on items made in memory: fold and split the query, then every item.
void search(benchmark::State& state, const QString& query) {
  // Unlike store, history knows no language numbers: 0 to 3 would get the 25,000 items here.
  const QList<ItemPtr>& items = history(int(state.range(0)));
  qsizetype found = 0;
  for (auto _ : state) {
    const QList<ItemPtr> result = filterItems(items, queryWords(query));
    found = result.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = double(found);
}

// The same query and generated items as in BM_StoreSearchTwoWords, so the two times can be set
// side by side.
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
    // One round folds the whole history, so the time per item is the reported one divided by 2,500
    // or 25,000. Images have no text set and add next to nothing.
    for (const ItemPtr& item : items) benchmark::DoNotOptimize(fold(item->Text));
  }
}

// searchKey gets the whole item, where BM_Fold hands over its text alone.
void BM_SearchKey(benchmark::State& state) {
  const QList<ItemPtr>& items = history(int(state.range(0)));
  for (auto _ : state) {
    for (const ItemPtr& item : items) benchmark::DoNotOptimize(searchKey(*item));
  }
}

// The same for the 10 MB history of long texts, in each language.
void BM_SearchKeyLong(benchmark::State& state) {
  // All four histories are made at the first call, whichever language is run, and kept until exit:
  // 10,000 texts of 4,000 UTF-16 units, about 80 MB before their search keys.
  static const QList<ItemPtr> histories[] = {makeLongHistory(2500, 0), makeLongHistory(2500, 1),
                                             makeLongHistory(2500, 2), makeLongHistory(2500, 3)};
  const QList<ItemPtr>& items = histories[state.range(0)];
  for (auto _ : state) {
    for (const ItemPtr& item : items) benchmark::DoNotOptimize(searchKey(*item));
  }
}

}  // namespace

// Only these two sizes fit the store: 5000 would select the large history, whose 25,000 items then
// fail the check of Len and end the run.
BENCHMARK(BM_StoreSearchTwoWords)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSearchOneLetter)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSearchNoMatch)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
// Both ends are included, so this runs languages 0, 1, 2 and 3, the whole range of the query
// array.
BENCHMARK(BM_StoreSearchLongTwoWords)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSearchLongNoMatch)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchTwoWords)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchOneLetter)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchNoMatch)->Arg(2500)->Arg(25000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fold)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKey)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeyLong)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
