/*
 * Assembles the settings page from cards, rows, switches, lists, notes and links, and ties each to
 * live values. Texts, colours and conditions are passed as functions and bound through the shared
 * watches, which push new results into the widgets. User input goes the other way: a control's
 * signal writes the property and then runs the caller's action. The watches and handlers capture
 * widgets and properties by pointer or reference, so those must live as long as the bindings use
 * them.
 */
#include "ui/prefs/pagebuilder.h"

#include "locales/locales.h"
#include "ui/kit/look.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefsstate.h"
#include "ui/prefs/selectlist.h"
#include "ui/prefs/switchbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

namespace {

// A wrapped text is never narrower than its longest word, which would be cut.
void setWrapped(QLabel* label, const QString& text) {
  label->setText(text);
  // Measures with the label's current font and margins, so styled must have run on the label
  // before this.
  const QFontMetricsF fm(label->font());
  qreal longest = 0;
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
    longest = std::max(longest, fm.horizontalAdvance(word));
  const QMargins m = label->contentsMargins();
  // Rounded up, as a fraction of a pixel lost would cut the word: 70.2 with side margins of 3
  // gives 71 + 6 = 77.
  label->setMinimumWidth(int(std::ceil(longest)) + m.left() + m.right());
}

}  // namespace

PageBuilder::PageBuilder(prefsState& state_, Watches& watches_, CardsArea* area_)
    : state(state_), watches(watches_), area(area_) {}

PageBuilder::Condition PageBuilder::dark() const {
  // The watch outlives the builder: it reads the panel's value itself.
  QProperty<bool>* isDark = state.panel.dark;
  // A missing property counts as light.
  return [isDark] { return isDark && isDark->value(); };
}

QBoxLayout* PageBuilder::layoutOf(PrefsCard* card) {
  // The cast holds for cards made by card(), which gives them a QVBoxLayout; a card with another
  // kind of layout must not be passed in.
  return static_cast<QBoxLayout*>(card->layout());
}

PrefsCard* PageBuilder::card(Text title) {
  auto* card = new PrefsCard(area);
  auto* column = new QVBoxLayout(card);
  const look::Box& box = look::prefsCardStyle;
  const int ring = look::controls::ringMargin;
  const QMargins pad = box.padding.toMargins();
  // The controls' ring margin is taken off the padding because the labels add the same margin in
  // styled. Their text so lands exactly at the box's padding.
  column->setContentsMargins(pad.left() - ring, pad.top() - ring, pad.right() - ring, pad.bottom() - ring);
  column->setSpacing(look::controls::gapBetween(box.gap));
  // The area must already have its layout when the first card is made.
  area->layout()->addWidget(card);
  // An empty function leaves the card without a title label, as for a card whose heading comes
  // from headerSwitch.
  if (title) {
    auto* label = new QLabel(card);
    styled(label, true);
    column->addWidget(label);
    watches.bind<QString>(title, [label, card](const QString& text) {
      setWrapped(label, text);
      card->setAccessibleName(text);
    });
  }
  return card;
}

QBoxLayout* PageBuilder::row(PrefsCard* card, QWidget** rowWidget) {
  auto* widget = new QWidget(card);
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(look::controls::gapBetween(look::prefsRowStyle.gap));
  layoutOf(card)->addWidget(widget);
  if (rowWidget) *rowWidget = widget;
  return layout;
}

SwitchButton* PageBuilder::headerSwitch(PrefsCard* card, Text title, QProperty<bool>& value, Text name,
                                        Action changed, Condition canAct) {
  // The switch sits in a row with the title, and the label's stretch of 1 pushes it to the far
  // end.
  QBoxLayout* header = row(card);
  QWidget* parent = header->parentWidget();
  auto* label = new QLabel(parent);
  styled(label, true);
  header->addWidget(label, 1);
  watches.bind<QString>(title, [label, card](const QString& text) {
    setWrapped(label, text);
    card->setAccessibleName(text);
  });
  auto* sw = new SwitchButton(parent);
  header->addWidget(sw, 0, Qt::AlignVCenter);
  colored(sw);
  accessibleName(sw, std::move(name));
  if (canAct) {
    enabledWhile(sw, canAct);
    // While acting is impossible the switch shows off even if the stored value is true. The value
    // itself is not touched, so the switch returns to it once canAct holds again.
    watches.bind<bool>([&value, canAct] { return canAct() && value.value(); }, [sw](bool on) { sw->setChecked(on); });
  } else {
    watches.bind<bool>([&value] { return value.value(); }, [sw](bool on) { sw->setChecked(on); });
  }
  // clicked, unlike toggled, is not emitted by setChecked, so the watch above cannot trigger this
  // handler. The value is written first, so that changed already sees the new one.
  QObject::connect(sw, &QAbstractButton::clicked, sw, [&value, changed](bool on) {
    value = on;
    changed();
  });
  return sw;
}

SelectList* PageBuilder::select(PrefsCard* card, QStringList options,
                                std::function<QString(const QString&)> label, QProperty<QString>& value,
                                Text name, Action changed) {
  auto* list = new SelectList(std::move(options), std::move(label), card);
  layoutOf(card)->addWidget(list);
  colored(list);
  accessibleName(list, std::move(name));
  watches.bind<QString>([&value] { return value.value(); }, [list](const QString& v) { list->setValue(v); });
  // The options stay the same when the language changes; only their labels are made again. The
  // language is read just to make the watch fire.
  watches.bind<QString>([] { return locales::activeLanguage(); },
                        [list](const QString&) { list->relabel(); });
  QObject::connect(list, &SelectList::chosen, list, [&value, changed](const QString& v) {
    // Stored before the action runs, as in headerSwitch.
    value = v;
    changed();
  });
  return list;
}

QLabel* PageBuilder::note(QWidget* parent, QBoxLayout* layout, Text text) {
  auto* label = new QLabel(parent);
  styled(label, false);
  layout->addWidget(label);
  watches.bind<QString>(text, [label](const QString& t) {
    setWrapped(label, t);
    // An empty text hides the note, so it leaves no blank line or extra gap in the layout.
    label->setVisible(!t.isEmpty());
  });
  return label;
}

QLabel* PageBuilder::note(PrefsCard* card, Text text) {
  return note(card, layoutOf(card), std::move(text));
}

LinkButton* PageBuilder::link(QWidget* parent, QBoxLayout* layout, Text text, Action clicked) {
  auto* link = new LinkButton(parent);
  // Left alignment keeps the link at its own width, so the empty space beside it is not clickable.
  layout->addWidget(link, 0, Qt::AlignLeft | Qt::AlignVCenter);
  colored(link);
  watches.bind<QString>(text, [link](const QString& t) {
    link->setText(t);
    // The new text may need another width, and the layout must ask for the size hint again.
    link->updateGeometry();
  });
  QObject::connect(link, &QAbstractButton::clicked, link, [clicked] { clicked(); });
  return link;
}

void PageBuilder::visibleWhile(QWidget* widget, Condition condition, QWidget* heir) {
  watches.bind<bool>(std::move(condition), [widget, heir](bool on) {
    // The focus moves before the widget is hidden; afterwards Qt would already have passed it to
    // the next widget in the tab order. Without an heir that default applies.
    if (!on && heir && widget->isAncestorOf(QApplication::focusWidget())) heir->setFocus(Qt::OtherFocusReason);
    widget->setVisible(on);
  });
}

void PageBuilder::busyWhile(SwitchButton* widget, Condition condition) {
  watches.bind<bool>(std::move(condition), [widget](bool on) { widget->setBusy(on); });
}

void PageBuilder::enabledWhile(QWidget* widget, Condition condition) {
  // The condition is bound rather than read once, so the widget follows it for as long as the
  // watch lives.
  watches.bind<bool>(std::move(condition), [widget](bool on) { widget->setEnabled(on); });
}

void PageBuilder::accessibleName(QWidget* widget, Text name) {
  watches.bind<QString>(std::move(name), [widget](const QString& n) { widget->setAccessibleName(n); });
}

void PageBuilder::colored(SwitchButton* widget) {
  watches.bind<bool>(dark(), [widget](bool d) { widget->setColors(look::controlColors(d)); });
}

void PageBuilder::colored(SelectList* widget) {
  watches.bind<bool>(dark(), [widget](bool d) { widget->setColors(look::controlColors(d)); });
}

void PageBuilder::colored(LinkButton* widget) {
  watches.bind<bool>(dark(), [widget](bool d) {
    // The second colour is the accent of the same appearance, so both have to be set again when
    // the appearance changes.
    widget->setColor(look::toneColor(look::prefsLinkStyle.tone, d), look::colors(d).accent);
  });
}

void PageBuilder::styled(QLabel* label, bool title) {
  const look::Text& style = title ? look::prefsTitleStyle : look::prefsNoteStyle;
  label->setFont(look::font(style));
  const int ring = look::controls::ringMargin;
  label->setContentsMargins(ring, ring, ring, ring);
  label->setWordWrap(true);
  // Plain text keeps characters such as "<" in a text from being read as markup.
  label->setTextFormat(Qt::PlainText);
  watches.bind<bool>(dark(), [label, tone = style.tone](bool d) {
    // Starts from the label's own palette, so only the text colour changes. The tone is captured
    // by value, leaving the watch independent of the style reference.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, look::toneColor(tone, d));
    label->setPalette(pal);
  });
}
