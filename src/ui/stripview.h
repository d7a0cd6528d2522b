#pragma once
// The history panel's state and view: the reactive values the panel is drawn from, the
// derived lists, the watches that keep the selection and the paging right, and the entry
// points the application calls (build, reset, historyChanged).
//
// Everything here lives on the UI thread. Other threads reach it only by posting. Other
// parts of the program may write the reactive values directly, for example
// `view->settingsOpen = true` to open the settings page of a shown panel.

#include "core/item.h"
#include "core/settings.h"
#include "core/store.h"
#include "core/timestamp.h"
#include "ui/actions.h"
#include "ui/panelroot.h"
#include "ui/prefs/prefspage.h"
#include "ui/prefs/prefsstate.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

class QLineEdit;
class QWidget;
class Appearance;
class Card;
class ItemEditor;
class Previews;
class StripPane;
class DeletionUndo;

// The scroll offset of the card list and how far it can go, along both axes.
struct ScrollState {
  QProperty<QPointF> offset;
  QProperty<QPointF> maxOffset;
  QProperty<bool> scrolling{false};  // a smooth scroll is under way
  QProperty<bool> measured{false};   // the list has been laid out in a visible size
};

class stripView : public QObject {
  Q_OBJECT
public:
  // Cards made per page, and what the page limit returns to.
  static constexpr int kPage = 40;
  // The list is near its end within this many pixels of its largest offset.
  static constexpr int kNearEnd = 1400;
  // The panel clock's period.
  static constexpr int kClockMs = 30'000;
  // Results longer than this that a change of the history replaces are let go off the UI
  // thread.
  static constexpr qsizetype kLetGoAside = 5000;

  // host: what the settings page acts on; none gives a page that changes only the
  // settings file and the history.
  stripView(StorePtr store, SettingsStorePtr settings, actions* act, QObject* parent = nullptr,
            prefsHost* host = nullptr);
  ~stripView() override;

  const StorePtr store;
  const SettingsStorePtr settings;
  actions* const act;

  // Reactive values.
  QProperty<QString> query;
  QProperty<int> version{0};
  QProperty<QString> selected;
  QProperty<int> made{kPage};
  QProperty<Timestamp> now;
  QProperty<bool> settingsOpen{false};
  QProperty<QString> placement;
  // Deletions made from the panel, counted up by each; and how many of them Ctrl+Z can
  // still take back. The note after a deletion follows both.
  QProperty<int> removals{0};
  QProperty<int> undoable{0};
  // The last of them replaced its item by an edited text: the note says "Edited".
  QProperty<bool> lastStepEdited{false};
  // Whether the window has the system's translucent backdrop (then its background stays
  // transparent), and whether the system appearance is dark.
  QProperty<bool> backdrop{false};
  QProperty<bool> dark{false};
  // Secrets show their text while Shift is held on the list, and the one chosen by "Show".
  QProperty<bool> revealAll{false};
  QProperty<QString> revealed;

  // Derived values, bound in build: the sidebar layout, the matching items in store
  // order, and the first `made` of them. The lists notify only when the item objects
  // change (pointer identity, element by element).
  QProperty<bool> vertical;
  QProperty<QList<ItemPtr>> results;
  QProperty<QList<ItemPtr>> shown;

  // Elements, set while the view is made.
  QPointer<QLineEdit> search;
  StripPane* strip = nullptr;
  ScrollState scroll;
  QHash<QString, Card*> cards;   // the card showing each shown ID
  Previews* previews = nullptr;  // icons and thumbs
  prefsState* prefs = nullptr;   // the settings page's state, for the life of the view
  QPointer<PrefsPage> prefsPage;
  QPointer<ItemEditor> editor;  // over the card list while a text is edited

  PanelRoot* root() const { return m_root; }

  // Makes the view inside window (the panel window's content), the derived values, the
  // watches, the clock and the window shortcuts. Once.
  void build(QWidget* window);
  // Before the hidden panel is shown: closes the settings page, empties the search,
  // selects the newest item, scrolls to the start and focuses the list.
  void reset();
  // The history changed: search again; the view follows. The view hears each change of
  // its store by itself, on the UI thread.
  void historyChanged();

  // Selection and actions.
  qsizetype indexOf(const QString& id) const;
  void selectFirst();
  ItemPtr current() const;
  void moveTo(qsizetype index);
  void move(int step);
  void pasteAt(qsizetype index, bool plain);
  void pasteChosen(bool plain);
  void copyChosen();
  // Takes the item out of the history so that undoRemove can put it back.
  void remove(const QString& id);
  // Puts back the items of the last deletion and selects the first of them.
  void undoRemove();
  // Gives up the deletions that could still be taken back (when the panel hides).
  void forgetRemovals();
  // Pins the item, or unpins it; it stays selected and in view.
  void togglePin(const QString& id);
  // Opens a text item in the editor (not images or files).
  void edit(const QString& id);
  // The edited text in place of the item: a new item at the top (classified again, pinned
  // when the item was), the item itself removed; selected, so Enter pastes it.
  void saveEdit(const ItemPtr& item, const QString& text);
  static bool editable(const Item& item);
  // Shows a secret's text, or masks it again.
  void toggleReveal(const QString& id);
  // How long an unpinned secret lives, in seconds (0: until quit).
  qint64 secretLifetime() const;
  void focusSearch();
  // Focuses the card list without scrolling it; while the settings page is open, the
  // page's first control instead.
  void focusStrip();
  // Adds the item's source application to the excluded applications.
  void excludeApp(const ItemPtr& item);

  // Whether the list is within kNearEnd of its end along its main axis.
  bool nearEnd() const { return m_nearEnd; }

private:
  void watch();

  std::unique_ptr<DeletionUndo> m_undo;
  QPointer<PanelRoot> m_root;
  Appearance* m_appearance = nullptr;
  QTimer m_clock;
  QProperty<bool> m_nearEnd;
  std::vector<QPropertyNotifier> m_watches;
};

// A view over the history and settings that acts through act, owned by parent; no view
// is made yet (build does that).
stripView* newStripView(StorePtr store, SettingsStorePtr settings, actions* act, QObject* parent,
                        prefsHost* host = nullptr);
