#include "ui/stripview.h"

#include "core/classify.h"
#include "core/excludedapps.h"
#include "core/secrets.h"
#include "ui/accessible.h"
#include "ui/card.h"
#include "ui/editor.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/appearance.h"
#include "ui/kit/bind.h"
#include "ui/kit/popupstyle.h"
#include "ui/panelroot.h"
#include "ui/prefs/prefshost.h"
#include "ui/prefs/prefspage.h"
#include "ui/previews.h"
#include "ui/strippane.h"
#include "ui/undo.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

stripView::stripView(StorePtr store_, SettingsStorePtr settings_, actions* act_, QObject* parent,
                     prefsHost* host)
    : QObject(parent), store(std::move(store_)), settings(std::move(settings_)), act(act_) {
  placement = settings->Get().Placement;
  now = Timestamp::now();
  previews = new Previews(store, this);
  m_undo = std::make_unique<DeletionUndo>(store);
  m_appearance = new Appearance(this);
  new PopupStyle([this] { return dark.value(); }, this);
  bindTo(dark, [this] { return m_appearance->dark.value(); });
  prefs = new prefsState(store, settings, host ? host : &inertPrefsHost(),
                         prefsPanelValues{&placement, &settingsOpen, &vertical, &now, &dark}, this);
  // The store calls from any thread; the view is only looked at on the UI thread, through
  // the application object, which outlives every view.
  QPointer<stripView> self(this);
  store->OnChange([self] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
          if (self) self->historyChanged();
        },
        Qt::QueuedConnection);
  });
}

stripView::~stripView() {
  // The cards remove themselves from `cards`; the view they point into must still exist.
  delete m_root;
}

stripView* newStripView(StorePtr store, SettingsStorePtr settings, actions* act, QObject* parent,
                        prefsHost* host) {
  return new stripView(std::move(store), std::move(settings), act, parent, host);
}

void stripView::build(QWidget* window) {
  installAccessibleFactory(panelAccessible);
  bindTo(vertical, [this] { return placement.value() != u"bottom"; });
  bindTo(results, [this] {
    version.value();  // a change of the history searches again
    return store->Search(query.value());
  });
  bindTo(shown, [this] {
    const QList<ItemPtr>& all = results.value();
    return all.size() <= made.value() ? all : all.first(std::max(0, made.value()));
  });
  bindTo(m_nearEnd, [this] {
    // A list not laid out yet has no end to be near: the hidden panel would make a page
    // that its first show takes away again.
    if (!scroll.measured.value()) return false;
    const QPointF offset = scroll.offset.value();
    const QPointF max = scroll.maxOffset.value();
    const qreal left = vertical.value() ? max.y() - offset.y() : max.x() - offset.x();
    return left < kNearEnd;
  });

  m_root = new PanelRoot(*this, window);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_root);

  watch();

  m_clock.setInterval(kClockMs);
  connect(&m_clock, &QTimer::timeout, this, [this] { now = Timestamp::now(); });
  m_clock.start();
}

void stripView::watch() {
  const auto onQuery = [this] {
    made = kPage;
    if (strip) strip->scrollToStart();
    selectFirst();
  };
  const auto onResults = [this] {
    if (indexOf(selected) < 0) selectFirst();
  };
  // Only a change of the flag counts: a page is added each time the list comes near its end.
  const auto onNearEnd = [this] {
    if (m_nearEnd && made < results.value().size()) made = made + kPage;
  };
  // The page reads the settings and builds itself when it opens.
  const auto onSettings = [this] {
    if (!prefsPage) return;
    if (settingsOpen && editor) editor->dismiss();
    // The card list comes back at its start, as if made anew.
    if (!settingsOpen && strip) strip->scrollToStart();
    if (strip) strip->setVisible(!settingsOpen);
    prefsPage->setVisible(settingsOpen);
  };
  m_watches.push_back(query.addNotifier(onQuery));
  m_watches.push_back(results.addNotifier(onResults));
  m_watches.push_back(m_nearEnd.addNotifier(onNearEnd));
  m_watches.push_back(settingsOpen.addNotifier(onSettings));
  onQuery();
  onResults();
  onNearEnd();
  onSettings();
}

void stripView::reset() {
  if (editor) editor->dismiss();
  settingsOpen = false;
  query = QString();
  now = Timestamp::now();
  made = kPage;
  const QList<ItemPtr> list = results;
  if (!list.isEmpty()) selected = list.front()->ID;
  if (strip) strip->scrollToStart();
  focusStrip();
}

void stripView::historyChanged() {
  // The results searched before are let go on a pool thread: the history changed, so the
  // store holds a list of its own now, and the last reference to this one (for a long
  // history, ~100,000 items' references given up) costs milliseconds.
  QList<ItemPtr> before = results.value();
  version = version + 1;
  if (before.size() > kLetGoAside)
    QThreadPool::globalInstance()->start([before = std::move(before)]() mutable { before = {}; });
}

qsizetype stripView::indexOf(const QString& id) const {
  const QList<ItemPtr>& list = results.value();
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (list[i]->ID == id) return i;
  }
  return -1;
}

void stripView::selectFirst() {
  const QList<ItemPtr>& list = results.value();
  selected = list.isEmpty() ? QString() : list.front()->ID;
}

ItemPtr stripView::current() const {
  const qsizetype i = indexOf(selected);
  return i < 0 ? nullptr : results.value()[i];
}

void stripView::moveTo(qsizetype index) {
  const QList<ItemPtr> list = results;
  if (list.isEmpty()) return;
  index = std::clamp<qsizetype>(index, 0, list.size() - 1);
  if (index >= made) made = int(index + kPage);
  const QString id = list[index]->ID;
  selected = id;
  // After this update, so that a card made for the new page exists and is placed.
  QTimer::singleShot(0, this, [this, id] {
    if (Card* card = cards.value(id); card && strip) strip->ensureVisible(card, true);
  });
}

void stripView::move(int step) {
  const qsizetype i = indexOf(selected);
  moveTo(i < 0 ? step - 1 : i + step);
}

void stripView::pasteAt(qsizetype index, bool plain) {
  const QList<ItemPtr> list = results;
  if (index >= 0 && index < list.size() && act) act->paste(list[index], plain);
}

void stripView::pasteChosen(bool plain) {
  if (const ItemPtr item = current(); item && act) act->paste(item, plain);
}

void stripView::copyChosen() {
  if (const ItemPtr item = current(); item && act) act->copyOnly(item);
}

void stripView::remove(const QString& id) {
  const QList<ItemPtr> list = results;
  const qsizetype i = indexOf(id);
  if (i >= 0 && id == selected.value()) {
    if (i + 1 < list.size()) {
      selected = list[i + 1]->ID;
    } else if (i > 0) {
      selected = list[i - 1]->ID;
    }
  }
  if (!m_undo->remove(id)) return;
  undoable = int(m_undo->size());
  lastStepEdited = false;
  removals = removals + 1;
}

void stripView::undoRemove() {
  const QList<ItemPtr> back = m_undo->undo();
  undoable = int(m_undo->size());
  if (back.isEmpty()) return;
  historyChanged();  // searched again now, so that the item can be selected at once
  if (const qsizetype i = indexOf(back.front()->ID); i >= 0) moveTo(i);
}

void stripView::forgetRemovals() {
  m_undo->drop();
  undoable = 0;
}

void stripView::togglePin(const QString& id) {
  const ItemPtr item = store->Get(id);
  if (!item) return;
  if (!(item->Pinned ? store->Unpin(id) : store->Pin(id))) return;
  // After the change has reached the lists (historyChanged is queued before this).
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        if (selected.value() == id) moveTo(indexOf(id));
      },
      Qt::QueuedConnection);
}

bool stripView::editable(const Item& item) {
  return item.Kind == kind::Text || item.Kind == kind::Link || item.Kind == kind::Color;
}

void stripView::edit(const QString& id) {
  const ItemPtr item = store->Get(id);
  if (!item || !editable(*item) || !editor) return;
  selected = id;
  editor->open(item);
}

void stripView::saveEdit(const ItemPtr& item, const QString& text) {
  if (text.isEmpty() || text == item->Text.toString()) return;
  Item fresh;
  fresh.ID = newID();
  fresh.Kind = classify(text);
  fresh.Text = text;
  fresh.Hash = hashOf(kind::Text, text.toUtf8());
  fresh.Source = item->Source;
  fresh.Created = Timestamp::now();
  fresh.Secret = secrets::detect(fresh);
  const QString hash = fresh.Hash, freshId = fresh.ID;
  // Taken rather than deleted, so that undo can put it back.
  ItemPtr taken = store->Take(item->ID);
  if (!taken) return;
  if (store->Add(std::move(fresh))) {
    store->Restore({taken});
    return;
  }
  // The new item, or an older one with the same text that the copy moved up instead.
  ItemPtr added;
  for (const ItemPtr& candidate : store->Search({}))
    if (candidate->Hash == hash) added = candidate;
  if (!added) return;
  if (item->Pinned && !added->Pinned) store->Pin(added->ID);
  // An older item moved up is not the edit's to delete on undo.
  m_undo->push({taken}, added->ID == freshId ? QStringList{freshId} : QStringList());
  undoable = int(m_undo->size());
  lastStepEdited = true;
  removals = removals + 1;
  selected = added->ID;
  // Once the change has reached the lists (historyChanged is queued before this).
  const QString id = added->ID;
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        selected = id;
        moveTo(indexOf(id));
      },
      Qt::QueuedConnection);
}

void stripView::toggleReveal(const QString& id) {
  revealed = revealed.value() == id ? QString() : id;
}

qint64 stripView::secretLifetime() const {
  return settings->Get().ForgetSecretsMinutes * 60;
}

void stripView::focusSearch() {
  if (!search) return;
  search->setFocus(Qt::OtherFocusReason);
  search->deselect();
  search->end(false);
}

void stripView::focusStrip() {
  // The settings page stands in for the list: the focus goes into the page rather than
  // to a hidden list, where it would stay stuck in the search field.
  if (settingsOpen && prefsPage) {
    prefsPage->focusFirst();
    return;
  }
  if (strip) strip->setFocus(Qt::OtherFocusReason);
}

void stripView::excludeApp(const ItemPtr& item) {
  const SourceApp source = item->Source;
  settings->Update([&](Settings& s) { s.ExcludedApps = addExcludedApp(s.ExcludedApps, source); });
}
