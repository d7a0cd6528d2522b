/*
 * Keeps one row widget per excluded application in step with the stored list. A watch on the state
 * calls sync with the new list, which moves the focus if needed, drops the rows whose key is gone,
 * then creates missing rows and puts them in stored order. A Remove click only changes the state;
 * the row disappears when that change comes back through the watch.
 */
#include "ui/prefs/excludedlist.h"

#include "locales/catalog_gen.h"
#include "ui/kit/look.h"
#include "ui/prefs/pagebuilder.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/prefsstate.h"

#include <QApplication>
#include <QBoxLayout>
#include <QSet>
#include <algorithm>

ExcludedList::ExcludedList(PageBuilder& builder, QWidget* parent)
    : QWidget(parent), m_state(builder.state), m_layout(new QVBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(look::controls::gapBetween(look::prefsCardStyle.gap));
  prefsState& s = m_state;
  builder.watches.bind<QList<ExcludedApp>>([&s] { return s.excluded.value(); },
                                           [this](const QList<ExcludedApp>& apps) { sync(apps); });
}

QString ExcludedList::shownName(const ExcludedApp& app) {
  if (!app.Name.isEmpty()) return app.Name;
  if (!app.ID.isEmpty()) return app.ID;
  return app.Path;
}

void ExcludedList::sync(const QList<ExcludedApp>& apps) {
  QSet<QString> keys;
  for (const ExcludedApp& app : apps) keys.insert(excludedKey(app));
  // The row whose Remove link has the focus goes away: the focus moves to the row that
  // takes its place (or the last), not on to the next card.
  int focusedIndex = -1;
  // Looks for a row that is about to go and holds the focus; its layout index must be read while
  // the row is still in the layout.
  for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
    if (!keys.contains(it.key()) && it.value().widget->isAncestorOf(QApplication::focusWidget()))
      focusedIndex = m_layout->indexOf(it.value().widget);
  if (focusedIndex >= 0 && !apps.isEmpty()) {
    // With three rows and the middle one removed, index 1 picks the former third row; with the
    // last one removed, index 2 is capped to 1. A heir without a row yet is not found, and the
    // focus is then left to Qt. This runs before the hiding below, because hiding a focused widget
    // makes Qt move the focus itself.
    const auto heir = m_rows.constFind(excludedKey(apps[std::min<qsizetype>(focusedIndex, apps.size() - 1)]));
    if (heir != m_rows.constEnd()) heir.value().remove->setFocus(Qt::OtherFocusReason);
  }
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (keys.contains(it.key())) {
      ++it;
      continue;
    }
    // Later: the row's own link may be what is being clicked.
    it.value().watches->clear();
    // Hidden at once, since deleteLater keeps the widget alive until control returns to the event
    // loop.
    it.value().widget->hide();
    it.value().widget->deleteLater();
    it = m_rows.erase(it);
  }
  int index = 0;
  for (const ExcludedApp& app : apps) {
    const QString key = excludedKey(app);
    auto it = m_rows.find(key);
    if (it == m_rows.end()) it = m_rows.insert(key, makeRow(app));
    // Taking the widget out and putting it back at the next index reorders kept rows without
    // rebuilding them. For a row just made the removal does nothing.
    m_layout->removeWidget(it->widget);
    m_layout->insertWidget(index++, it->widget);
  }
}

ExcludedList::Row ExcludedList::makeRow(const ExcludedApp& app) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(look::controls::gapBetween(look::prefsRowStyle.gap));
  auto* name = new ElidedText(row);
  const QString shown = shownName(app);
  name->setText(shown);
  name->setAccessibleName(shown);
  name->setFont(look::font(look::Text{}));
  layout->addWidget(name, 1);

  prefsState& s = m_state;
  auto* remove = new LinkButton(row);
  layout->addWidget(remove, 0, Qt::AlignVCenter);
  // The application is captured by value, because the list it came from may be gone by the time of
  // the click. Using the link as context ends the connection with it.
  QObject::connect(remove, &QAbstractButton::clicked, remove, [&s, app] { s.removeExcluded(app); });
  // Rows come and go after the page was built, so each has watches of its own.
  auto watches = std::make_shared<Watches>();
  QProperty<bool>* dark = s.panel.dark;
  // These watches hold plain pointers to the row's children, so sync clears them before the row is
  // deleted. Without a dark property the row takes the light colours.
  watches->bind<bool>([dark] { return dark && dark->value(); },
                      [name, remove](bool d) {
                        name->setColor(look::toneColor(look::Tone::Normal, d));
                        remove->setColor(look::toneColor(look::prefsLinkStyle.tone, d),
                                         look::colors(d).accent);
                      });
  watches->bind<QString>([] { return locales::PrefsExcludedRemove(); },
                         [remove](const QString& t) {
                           remove->setText(t);
                           remove->updateGeometry();
                         });
  // Bound apart from the visible text, so a screen reader hears which application the link
  // removes.
  watches->bind<QString>([shown] { return locales::PrefsExcludedRemoveLabel(shown); },
                         [remove](const QString& t) { remove->setAccessibleName(t); });
  return Row{row, remove, watches};
}
