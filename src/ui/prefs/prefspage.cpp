#include "ui/prefs/prefspage.h"

#include "locales/catalog_gen.h"
#include "ui/look.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/pagebuilder.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefscards.h"
#include "ui/prefs/prefsstate.h"
#include "ui/prefs/shortcutrecorder.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Thin scroll bars in the look's muted colour, on no track.
QString scrollBarSheet(bool dark) {
  using namespace look::controls;
  QColor thumb = look::mutedText.pick(dark);
  thumb.setAlpha(scrollThumbAlpha);
  const QString color = thumb.name(QColor::HexArgb);
  return QStringLiteral(
             "QScrollBar { background: transparent; border: none; margin: 0; }"
             "QScrollBar:vertical { width: %1px; } QScrollBar:horizontal { height: %1px; }"
             "QScrollBar::handle { background: %2; border-radius: %3px; margin: %4px; }"
             "QScrollBar::handle:vertical { min-height: %5px; } QScrollBar::handle:horizontal { min-width: "
             "%5px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
      .arg(scrollBarThickness)
      .arg(color)
      .arg((scrollBarThickness - 2 * scrollThumbInset) / 2)
      .arg(scrollThumbInset)
      .arg(scrollThumbMinLength);
}

}  // namespace

PrefsPage::PrefsPage(prefsState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  installLinkAccessibility();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_openWatch = state.panel.settingsOpen->addNotifier([this] {
    if (m_state.panel.settingsOpen->value())
      open();
    else
      close();
  });
  if (state.panel.settingsOpen->value()) open();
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

void PrefsPage::close() {
  if (!m_content) return;
  // Closing can come from a click on a button of the page itself (the clear button's
  // second click): the widgets go once that click is over, the watches at once.
  m_watches.clear();
  m_content->hide();
  m_content->deleteLater();
  m_content = nullptr;
  m_scroll = nullptr;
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
  m_cards = new CardsArea;
  m_cardsLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_cards);
  m_cardsLayout->setSpacing(int(look::prefsCardsStyle.gap));
  m_scroll->setWidget(m_cards);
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
  updatesCard(b);

  m_footer = footer();
  column->addWidget(m_footer);

  QProperty<bool>* dark = m_state.panel.dark;
  CardsArea* cards = m_cards;
  QScrollArea* scroll = m_scroll;
  m_watches.bind<bool>([dark] { return dark && dark->value(); },
                       [cards, scroll](bool d) {
                         cards->setDark(d);
                         scroll->verticalScrollBar()->setStyleSheet(scrollBarSheet(d));
                         scroll->horizontalScrollBar()->setStyleSheet(scrollBarSheet(d));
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

void PrefsPage::applyLayout(bool vertical) {
  const look::Box& page = vertical ? look::prefsPageSidebarStyle : look::prefsPageStyle;
  const QMargins pad = page.padding.toMargins();
  // The cards scroll inside the page's padding, so their shadows are not cut at its edges.
  m_cardsLayout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  m_cardsLayout->setContentsMargins(pad.left(), pad.top(), pad.right(), int(page.gap));
  m_cardsLayout->setAlignment(vertical ? Qt::AlignTop : Qt::Alignment());
  for (int i = 0; i < m_cardsLayout->count(); ++i) {
    QWidget* card = m_cardsLayout->itemAt(i)->widget();
    if (!card) continue;
    // Strip: equal shares of the width, each as tall as its content. Sidebar: the full
    // width, never squeezed.
    card->setSizePolicy(vertical ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed)
                                 : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred));
    card->setMinimumWidth(vertical ? 0 : int(look::prefsCardMinWidth));
    m_cardsLayout->setStretchFactor(card, vertical ? 0 : 1);
    m_cardsLayout->setAlignment(card, vertical ? Qt::Alignment() : Qt::AlignTop);
  }
  const int ring = look::controls::ringMargin;
  static_cast<QBoxLayout*>(m_footer->layout())
      ->setContentsMargins(pad.left() - ring, 0, pad.right() - ring, pad.bottom() - ring);
  m_version->setVisible(!vertical);
  m_scroll->setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  m_cards->update();
}
