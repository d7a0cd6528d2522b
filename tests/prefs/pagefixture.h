#pragma once
// The settings page in a window of the panel's size, opened as the panel opens it, with
// look-ups of its controls by name and text.

#include "prefs/prefsfixture.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/prefspage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The page in a window of the panel's size, opened as the panel opens it.
struct Page {
  explicit Page(PrefsFixture& f, QSize size = QSize(380, 900)) : fixture(f) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new PrefsPage(*f.state, &window);
    layout->addWidget(page);
    window.resize(size);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) qFatal("window not active");
    f.panel.settingsOpen = true;
    settle();
  }
  ~Page() { fixture.panel.settingsOpen = false; }

  // Lets layouts and deferred deletions happen, as the event loop would.
  static void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  template <class T>
  T* named(const QString& name) const {
    for (T* w : page->findChildren<T*>())
      if (w->accessibleName() == name) return w;
    return nullptr;
  }
  template <class T>
  T* withText(const QString& text) const {
    for (T* w : page->findChildren<T*>())
      if (w->text() == text) return w;
    return nullptr;
  }
  bool shows(const QString& text) const {
    QLabel* label = withText<QLabel>(text);
    return label && label->isVisibleTo(&window);
  }
  QList<PrefsCard*> cards() const { return page->cardsArea()->findChildren<PrefsCard*>(); }

  PrefsFixture& fixture;
  QWidget window;
  PrefsPage* page = nullptr;
};

}  // namespace
