#pragma once
// The settings page, shown in place of the card list while the panel's settingsOpen is
// true: a row (strip layout) or a column (sidebar layout) of setting cards above a
// footer with the clear, quit and done buttons. It is built anew each time the page
// opens, after the state has read the settings again, and torn down when it closes; the
// Position list switches the two layouts while it is open.

#include "ui/prefs/watches.h"

#include <QPropertyNotifier>
#include <QWidget>
#include <array>

class CardsArea;
class PageButton;
class CardsLayout;
class QBoxLayout;
class QLabel;
class QScrollArea;
class ScrollIndicator;
class ShortcutRecorder;
class prefsState;

class PrefsPage : public QWidget {
  Q_OBJECT
public:
  PrefsPage(prefsState& state, QWidget* parent = nullptr);
  ~PrefsPage() override;

  // The page's elements while it is built (else null), for the panel and the tests.
  ShortcutRecorder* recorder() const { return m_recorder; }
  PageButton* clearButton() const { return m_clear; }
  PageButton* quitButton() const { return m_quit; }
  PageButton* doneButton() const { return m_done; }
  QLabel* versionText() const { return m_version; }
  CardsArea* cardsArea() const { return m_cards; }
  QScrollArea* scrollArea() const { return m_scroll; }
  // The height the built page takes at that width with every card in sight (0 while it is
  // not built): the strip grows to it.
  int neededHeight(int width) const;
  // Focuses the first control along the page's focus chain (the search field's Tab and
  // Down lead here while the page is open).
  void focusFirst();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void open();
  void close();
  void build();
  QWidget* footer();
  void applyLayout(bool vertical);
  void reveal(QWidget* focused);

  prefsState& m_state;
  Watches m_watches;  // of the built page
  QPropertyNotifier m_openWatch;
  QWidget* m_content = nullptr;
  QScrollArea* m_scroll = nullptr;
  std::array<ScrollIndicator*, 2> m_indicators{};  // vertical, horizontal
  CardsArea* m_cards = nullptr;
  CardsLayout* m_cardsLayout = nullptr;
  QWidget* m_footer = nullptr;
  ShortcutRecorder* m_recorder = nullptr;
  PageButton* m_clear = nullptr;
  PageButton* m_quit = nullptr;
  PageButton* m_done = nullptr;
  QLabel* m_version = nullptr;
};
