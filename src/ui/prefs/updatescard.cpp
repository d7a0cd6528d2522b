/*
 * Adds the updates card to a preferences page, or nothing when hasUpdates() says no. The header
 * switch, the note and the link keep references into the page's state, which must therefore
 * outlive them.
 */
#include "locales/catalog_gen.h"
#include "ui/cardtext.h"
#include "ui/kit/look.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/pagebuilder.h"
#include "ui/prefs/prefscards.h"
#include "ui/prefs/prefshost.h"
#include "ui/prefs/prefsstate.h"
#include "ui/prefs/switchbutton.h"

#include <QBoxLayout>

using namespace locales;

namespace {

Timestamp fromDateTime(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  // Splits milliseconds into whole seconds and nanoseconds: 1500 gives 1 and 500,000,000.
  return Timestamp::fromUnix(ms / 1000, (ms % 1000) * 1'000'000);
}

}  // namespace

void updatesCard(PageBuilder& b) {
  prefsState& s = b.state;
  if (!s.a->hasUpdates()) return;
  PrefsCard* card = b.card();
  b.headerSwitch(
      card, &PrefsUpdates, s.updatesAuto, &PrefsUpdatesAuto, [&s] { s.updatesAutoChanged(); },
      [&s] { return s.updatesEnabled.value() == std::optional<bool>(true); });
  QProperty<Timestamp>* now = s.panel.now;
  b.note(card, [&s, now] {
    const std::optional<bool> enabled = s.updatesEnabled;
    // An unset flag gives an empty note; this test must come first, since the next one
    // dereferences the optional.
    if (!enabled) return QString();
    if (!*enabled) return PrefsUpdatesUnavailable();
    if (!s.updatesAuto) return PrefsUpdatesOff();
    const QDateTime last = s.updatesLast;
    if (!last.isValid()) return PrefsUpdatesNever();
    return PrefsUpdatesLast(cardtext::ago(fromDateTime(last), now->value()));
  });
  b.link(card, PageBuilder::layoutOf(card), &PrefsUpdatesCheck, [&s] { s.a->checkForUpdates(); });
}
