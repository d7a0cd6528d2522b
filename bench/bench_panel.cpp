// The panel in-process, offscreen, over a generated history of 10,000 items (a fifth
// images): a search keystroke until the window is repainted, an arrow key until the
// selection is repainted, and End over 500 results until the last card is painted.

#include "historygen.h"
#include "ui/card.h"
#include "ui/strippane.h"
#include "ui/stripview.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

struct NoActions : actions {
  void paste(const ItemPtr&, bool) override {}
  void copyOnly(const ItemPtr&) override {}
  void hidePanel(bool) override {}
};

struct Panel {
  QTemporaryDir dir;
  StorePtr store;
  NoActions acts;
  stripView* view = nullptr;
  std::unique_ptr<QWidget> window;

  explicit Panel(int count, const QString& placement) {
    historygen::Options options;
    options.count = count;
    // A few thousand images however long the history: what a user keeping that much copies.
    if (count > 10000) options.imageEvery = count / 3000;
    historygen::generate(dir.filePath(QStringLiteral("history")), options);
    store = Store::OpenStore(dir.filePath(QStringLiteral("history"))).value();
    auto settings = SettingsStore::OpenSettings(dir.filePath(QStringLiteral("settings.json")));
    settings->Update([&](Settings& s) { s.Placement = placement; });
    view = newStripView(store, settings, &acts, nullptr);
    window = std::make_unique<QWidget>();
    view->build(window.get());
    window->resize(placement == u"bottom" ? QSize(1900, 360) : QSize(380, 1020));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the panel was not exposed");
    settle();
  }
  ~Panel() {
    window.reset();
    delete view;
  }
  void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    window->repaint();
  }
};

// Made once each, and ended before the application object is.
std::map<std::pair<QString, int>, std::unique_ptr<Panel>>& panels() {
  static std::map<std::pair<QString, int>, std::unique_ptr<Panel>> made;
  return made;
}

Panel& panel(const QString& placement = QStringLiteral("right"), int count = 10000) {
  auto& p = panels()[{placement, count}];
  if (!p) p = std::make_unique<Panel>(count, placement);
  return *p;
}

// Typing one more letter of a word, then deleting it again: each keystroke searches the
// store, changes the results (most of "re" are not "rev") and the window paints the new
// cards.
void BM_SearchKeystroke(benchmark::State& state) {
  Panel& p = panel();
  const QString words[] = {QStringLiteral("re"), QStringLiteral("rev")};
  int i = 0;
  for (auto _ : state) {
    p.view->query = words[i++ % 2];
    p.window->repaint();
  }
  p.view->query = QString();
  p.window->repaint();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The second word of a search being typed: one more letter of it, then deleting it again.
void BM_TwoWordKeystroke(benchmark::State& state) {
  Panel& p = panel(QStringLiteral("right"), int(state.range(0)));
  const QString words[] = {QStringLiteral("meeting re"), QStringLiteral("meeting rev")};
  int i = 0;
  for (auto _ : state) {
    p.view->query = words[i++ % 2];
    p.window->repaint();
  }
  p.view->query = words[1];
  state.counters["results"] = double(p.view->results.value().size());
  p.view->query = QString();
  p.window->repaint();
}
BENCHMARK(BM_TwoWordKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Down and Up on the list: the selection moves and the two cards repaint.
void BM_SelectionKey(benchmark::State& state) {
  Panel& p = panel();
  p.view->reset();
  p.window->repaint();
  int i = 0;
  for (auto _ : state) {
    QTest::keyClick(p.view->strip, i++ % 2 ? Qt::Key_Up : Qt::Key_Down);
    p.window->repaint();
  }
}
BENCHMARK(BM_SelectionKey)->Unit(benchmark::kMillisecond);

// End over 500 results: the cards up to the last are made, the list scrolls there
// (smoothly) and the last card is painted; then Home for the next round.
void BM_EndOver500(benchmark::State& state) {
  Panel& p = panel();
  p.view->query = QStringLiteral("example");  // the links: about 1,400 results
  const qsizetype n = std::min<qsizetype>(500, p.view->results.value().size());
  for (auto _ : state) {
    p.view->moveTo(n - 1);
    const QString last = p.view->selected;
    QElapsedTimer waited;
    waited.start();
    while (p.view->scroll.scrolling || waited.elapsed() < 5) QCoreApplication::processEvents();
    Card* card = p.view->cards.value(last);
    if (!card || card->visibleRegion().isEmpty()) state.SkipWithError("the last card is not shown");
    p.window->repaint();
    state.PauseTiming();
    p.view->query = QString();
    p.view->query = QStringLiteral("example");
    p.window->repaint();
    state.ResumeTiming();
  }
  state.counters["results"] = double(n);
  p.view->query = QString();
}
BENCHMARK(BM_EndOver500)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same End without the scroll animation: making and placing the cards only.
void BM_EndOver500Cards(benchmark::State& state) {
  Panel& p = panel();
  p.view->query = QStringLiteral("example");
  const qsizetype n = std::min<qsizetype>(500, p.view->results.value().size());
  for (auto _ : state) {
    p.view->moveTo(n - 1);
    p.window->repaint();
    state.PauseTiming();
    p.view->query = QString();
    p.view->query = QStringLiteral("example");
    state.ResumeTiming();
  }
  p.view->query = QString();
}
BENCHMARK(BM_EndOver500Cards)->Unit(benchmark::kMillisecond)->Iterations(10);

// Showing the hidden panel: reset, show and the first frame.
void BM_ShowHidden(benchmark::State& state) {
  Panel& p = panel(QStringLiteral("right"), int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    p.window->hide();
    p.view->query = QStringLiteral("rep");
    QCoreApplication::processEvents();
    state.ResumeTiming();
    p.view->reset();
    p.window->show();
    p.window->repaint();
  }
}
BENCHMARK(BM_ShowHidden)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  panels().clear();
  return 0;
}
