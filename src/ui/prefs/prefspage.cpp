#include "ui/prefs/prefspage.h"

#include "locales/catalog_gen.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/look.h"
#include "ui/kit/scrollindicator.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/cardslayout.h"
#include "ui/prefs/pagebuilder.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefscards.h"
#include "ui/prefs/prefsstate.h"
#include "ui/prefs/shortcutrecorder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// A wheel notch is 120 units; the toolkit's own scroll areas move three steps for it.
constexpr int kWheelUnitsPerStep = 40;
}  // namespace

PrefsPage::PrefsPage(prefsState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  installAccessibleFactory(pageAccessible);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_openWatch = state.panel.settingsOpen->addNotifier([this] {
    if (m_state.panel.settingsOpen->value())
      open();
    else
      close();
  });
  if (state.panel.settingsOpen->value()) open();
  // However the focus arrives (Tab from the footer or the search field, a shortcut), the
  // control that has it is in sight.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { reveal(now); });
}

PrefsPage::~PrefsPage() {
  m_watches.clear();
}

void PrefsPage::open() {
  close();
  m_state.refresh();
  build();
  // Typing a new combination is the first thing most people come here for.
  m_recorder->setFocus(Qt::OtherFocusReason);
}

void PrefsPage::focusFirst() {
  if (!m_content) return;
  for (QWidget* w = m_content->nextInFocusChain(); w && w != m_content; w = w->nextInFocusChain()) {
    if (!m_content->isAncestorOf(w)) break;  // the chain has left the page
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_content)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void PrefsPage::reveal(QWidget* focused) {
  if (!m_scroll || !focused || !m_cards->isAncestorOf(focused)) return;
  // A click lands where the user already looks.
  if (QApplication::mouseButtons() != Qt::NoButton) return;
  // Its whole card when it fits, so its title shows too; the control itself in any case.
  QWidget* card = focused;
  while (card->parentWidget() != m_cards) card = card->parentWidget();
  const int gap = int(look::prefsCardsStyle.gap);
  m_scroll->ensureWidgetVisible(card, gap, gap);
  m_scroll->ensureWidgetVisible(focused, 0, 0);
}

void PrefsPage::close() {
  if (!m_content) return;
  // Closing can come from a click on a button of the page itself (the clear button's
  // second click): the widgets go once that click is over, the watches at once.
  m_watches.clear();
  m_content->hide();
  m_content->deleteLater();
  m_content = nullptr;
  m_scroll = nullptr;
  m_indicators = {};
  m_cards = nullptr;
  m_cardsLayout = nullptr;
  m_footer = nullptr;
  m_recorder = nullptr;
  m_clear = m_quit = m_done = nullptr;
  m_version = nullptr;
}

void PrefsPage::build() {
  m_content = new QWidget(this);
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_scroll = new QScrollArea(m_content);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  // The list's thin indicators over the edges instead of bars that take room.
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_indicators = {
      new ScrollIndicator(m_scroll->verticalScrollBar(), Qt::Vertical, *m_state.panel.dark, m_scroll),
      new ScrollIndicator(m_scroll->horizontalScrollBar(), Qt::Horizontal, *m_state.panel.dark, m_scroll)};
  m_scroll->installEventFilter(this);
  m_scroll->viewport()->installEventFilter(this);
  m_cards = new CardsArea;
  m_cardsLayout = new CardsLayout(m_cards);
  m_cardsLayout->setSpacing(int(look::prefsCardsStyle.gap));
  m_scroll->setWidget(m_cards);
  // The scroll area fills what it holds with the palette's colour; the panel's own
  // background (or the backdrop) shows through instead.
  m_cards->setAutoFillBackground(false);
  column->addWidget(m_scroll, 1);

  PageBuilder b(m_state, m_watches, m_cards);
  positionCard(b);
  languageCard(b);
  m_recorder = shortcutCard(b);
  pasteCard(b);
  notifyCard(b);
  loginCard(b);
  keepCard(b);
  expireCard(b);
  excludedCard(b);
  syncCard(b);
  updatesCard(b);

  m_footer = footer();
  column->addWidget(m_footer);

  QProperty<bool>* dark = m_state.panel.dark;
  CardsArea* cards = m_cards;
  const std::array<ScrollIndicator*, 2> indicators = m_indicators;
  m_watches.bind<bool>([dark] { return dark && dark->value(); },
                       [cards, indicators](bool d) {
                         cards->setDark(d);
                         for (ScrollIndicator* indicator : indicators) indicator->update();
                       });
  QProperty<bool>* vertical = m_state.panel.vertical;
  m_watches.bind<bool>([vertical] { return vertical->value(); }, [this](bool v) { applyLayout(v); });

  layout()->addWidget(m_content);
  m_content->show();
}

QWidget* PrefsPage::footer() {
  auto* bar = new QWidget(m_content);
  auto* row = new QHBoxLayout(bar);
  row->setSpacing(look::controls::gapBetween(look::prefsFooterStyle.gap));
  prefsState& s = m_state;
  QProperty<bool>* dark = s.panel.dark;
  auto isDark = [dark] { return dark && dark->value(); };

  m_clear = new PageButton(PageButton::Kind::Plain, bar);
  // Its second-click label is the longest of the row: in the sidebar it is the one that
  // narrows.
  m_clear->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  PageButton* clear = m_clear;
  m_watches.bind<bool>(isDark, [clear](bool d) {
    clear->setColors(look::controlColors(d));
    clear->setTextColor(look::toneColor(look::prefsClearStyle, d));
  });
  m_watches.bind<QString>(
      [&s] { return s.clearArmed ? locales::PrefsClearConfirm() : locales::PrefsClear(); },
      [clear](const QString& t) { clear->setText(t); });
  connect(m_clear, &QAbstractButton::clicked, this, [&s] { s.clear(); });
  row->addWidget(m_clear);
  row->addStretch(1);

  m_version = new QLabel(bar);
  m_version->setText(QStringLiteral("Vellumbox ") + QCoreApplication::applicationVersion());
  m_version->setFont(look::font(look::prefsNoteStyle));
  const int ring = look::controls::ringMargin;
  m_version->setContentsMargins(ring, ring, ring, ring);
  QLabel* version = m_version;
  m_watches.bind<bool>(isDark, [version](bool d) {
    QPalette pal = version->palette();
    pal.setColor(QPalette::WindowText, look::toneColor(look::prefsNoteStyle.tone, d));
    version->setPalette(pal);
  });
  row->addWidget(m_version);

  m_quit = new PageButton(PageButton::Kind::Plain, bar);
  m_done = new PageButton(PageButton::Kind::Primary, bar);
  for (PageButton* button : {m_quit, m_done})
    m_watches.bind<bool>(isDark, [button](bool d) { button->setColors(look::controlColors(d)); });
  PageButton* quit = m_quit;
  PageButton* done = m_done;
  m_watches.bind<QString>([] { return locales::PrefsQuit(); },
                          [quit](const QString& t) { quit->setText(t); });
  m_watches.bind<QString>([] { return locales::PrefsDone(); },
                          [done](const QString& t) { done->setText(t); });
  connect(m_quit, &QAbstractButton::clicked, this, [&s] { s.quit(); });
  connect(m_done, &QAbstractButton::clicked, this, [&s] { s.done(); });
  row->addWidget(m_quit);
  row->addWidget(m_done);
  return bar;
}

bool PrefsPage::eventFilter(QObject* watched, QEvent* event) {
  // A row of cards wider than the page has nothing to scroll vertically: the wheel
  // moves it sideways.
  if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
    QScrollBar* down = m_scroll->verticalScrollBar();
    QScrollBar* across = m_scroll->horizontalScrollBar();
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (down->maximum() == down->minimum() && across->maximum() > across->minimum() &&
        wheel->angleDelta().y() != 0) {
      across->setValue(across->value() - wheel->angleDelta().y() * across->singleStep() / kWheelUnitsPerStep);
      return true;
    }
  }
  if (m_scroll && watched == m_scroll) {
    switch (event->type()) {
      case QEvent::Resize:
        for (ScrollIndicator* indicator : m_indicators) indicator->place(m_scroll->rect());
        break;
      case QEvent::Enter:
      case QEvent::Leave:
        for (ScrollIndicator* indicator : m_indicators) indicator->setHovered(event->type() == QEvent::Enter);
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

int PrefsPage::neededHeight(int width) const {
  if (!m_cardsLayout || !m_footer) return 0;
  return m_cardsLayout->heightForWidth(width) + m_footer->sizeHint().height();
}

void PrefsPage::applyLayout(bool vertical) {
  const look::Box& page = vertical ? look::prefsPageSidebarStyle : look::prefsPageStyle;
  const QMargins pad = page.padding.toMargins();
  // The cards scroll inside the page's padding, so their shadows are not cut at its edges.
  m_cardsLayout->setStrip(!vertical);
  m_cardsLayout->setContentsMargins(pad.left(), pad.top(), pad.right(), int(page.gap));
  for (int i = 0; i < m_cardsLayout->count(); ++i) {
    auto* card = qobject_cast<PrefsCard*>(m_cardsLayout->itemAt(i)->widget());
    if (!card) continue;
    // Strip: equal columns, each card as tall as its content. Sidebar: the full width.
    card->setInRow(!vertical);
  }
  const int ring = look::controls::ringMargin;
  static_cast<QBoxLayout*>(m_footer->layout())
      ->setContentsMargins(pad.left() - ring, 0, pad.right() - ring, pad.bottom() - ring);
  m_version->setVisible(!vertical);
  m_cards->update();
}
