#pragma once
// A panel over a real store and settings file in a temporary folder, shown offscreen,
// with an actions object that records what the panel asked for.

#include "core/settings.h"
#include "core/store.h"
#include "locales/locales.h"
#include "support/textitem.h"
#include "ui/card.h"
#include "ui/strippane.h"
#include "ui/stripview.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

struct RecordedActions : actions {
  struct Call {
    QString what;  // "paste", "copy", "hide"
    QString id;
    bool flag = false;
  };
  QList<Call> calls;
  void paste(const ItemPtr& item, bool plain) override { calls.append({"paste", item->ID, plain}); }
  void copyOnly(const ItemPtr& item) override { calls.append({"copy", item->ID, false}); }
  void hidePanel(bool restore) override { calls.append({"hide", QString(), restore}); }
};

class PanelFixture {
public:
  explicit PanelFixture(const QString& placement = QStringLiteral("right"), QSize size = QSize(380, 780)) {
    locales::catalog().setLanguage(QStringLiteral("en"));
    Result<StorePtr> opened = Store::OpenStore(dir.filePath(QStringLiteral("history")));
    if (!opened.ok()) qFatal("OpenStore: %s", qPrintable(opened.error().message()));
    store = opened.value();
    settings = SettingsStore::OpenSettings(dir.filePath(QStringLiteral("settings.json")));
    settings->Update([&](Settings& s) { s.Placement = placement; });
    view = newStripView(store, settings, &acts, nullptr);
    window = std::make_unique<QWidget>();
    view->build(window.get());
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the panel was not exposed");
  }
  ~PanelFixture() {
    window.reset();
    delete view;
  }

  // Adds text items oldest first, so the last one is on top; returns their IDs newest
  // first, as the list shows them.
  QStringList addTexts(int n, const QString& prefix = QStringLiteral("item")) {
    QStringList ids;
    for (int i = 0; i < n; ++i) ids.prepend(add(textItem(QStringLiteral("%1 %2").arg(prefix).arg(i))));
    settle();
    return ids;
  }
  QString add(Item item) {
    const QString id = item.ID;
    if (Error e = store->Add(std::move(item))) qFatal("Add: %s", qPrintable(e.message()));
    return id;
  }
  // Lets the posted history changes and scrolls run.
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  QStringList shownIds() const {
    QStringList ids;
    for (const ItemPtr& item : view->shown.value()) ids << item->ID;
    return ids;
  }
  QScrollBar* mainBar() const {
    return view->vertical ? view->strip->verticalScrollBar() : view->strip->horizontalScrollBar();
  }

  QTemporaryDir dir;
  StorePtr store;
  SettingsStorePtr settings;
  RecordedActions acts;
  stripView* view = nullptr;
  std::unique_ptr<QWidget> window;
};
