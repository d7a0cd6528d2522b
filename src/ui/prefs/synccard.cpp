// The sync card: the switch, what sync is doing (or what it waits for), the folder with
// its chooser, the passphrase field, and the computers seen with the last time each one
// wrote. Built only where the application can sync.

#include "locales/catalog_gen.h"
#include "ui/cardtext.h"
#include "ui/kit/look.h"
#include "ui/prefs/cardsarea.h"
#include "ui/prefs/pagebuilder.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/passphrasefield.h"
#include "ui/prefs/prefscards.h"
#include "ui/prefs/prefshost.h"
#include "ui/prefs/prefsstate.h"
#include "ui/prefs/switchbutton.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>

using namespace locales;

namespace {

using State = prefsSync::State;

// Splits milliseconds into whole seconds and the rest as nanoseconds: 1500 becomes 1 and
// 500,000,000. The time has to be valid, which devicesText checks before calling.
Timestamp fromDateTime(const QDateTime& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  return Timestamp::fromUnix(ms / 1000, (ms % 1000) * 1'000'000);
}

// What sync is doing, or what it needs from the user: the first that applies.
QString stateNote(const prefsState& s) {
  // Settings come before the service's state: while sync is off or has no usable folder, what the
  // service reports would not tell the user what to do next.
  if (!s.syncEnabled) return PrefsSyncNote();
  if (s.syncFolder.value().isEmpty()) return PrefsSyncNoFolder();
  if (s.syncFolderMissing) return PrefsSyncFolderMissing();
  const prefsSync sync = s.sync;
  switch (sync.state) {
    case State::WrongPassphrase:
      return PrefsSyncWrong();
    case State::Opening:
      return PrefsSyncOpening();
    case State::Running:
      return PrefsSyncRunning();
    case State::Failed:
      return PrefsSyncFailed(sync.message);
    case State::Off:
      break;
  }
  // Of the states listed, only Off gets here. It asks for the passphrase when sync is waiting and
  // otherwise leaves the note empty.
  return sync.waiting ? PrefsSyncNeedPassphrase() : QString();
}

// One line per computer, in the order given. The check for a missing time comes first, so this
// computer too is shown as silent until it has written, and fromDateTime never sees an invalid
// time.
QString devicesText(const QList<prefsSyncDevice>& devices, const Timestamp& now) {
  QStringList lines;
  for (const prefsSyncDevice& d : devices) {
    if (!d.lastWrite.isValid())
      lines << PrefsSyncDeviceSilent(d.name);
    else if (d.self)
      lines << PrefsSyncDeviceSelf(d.name, cardtext::ago(fromDateTime(d.lastWrite), now));
    else
      lines << PrefsSyncDevice(d.name, cardtext::ago(fromDateTime(d.lastWrite), now));
  }
  return lines.join(u'\n');
}

}  // namespace

void syncCard(PageBuilder& b) {
  // The lambdas below keep a reference to this state and run long after this function returns, so
  // the state must outlive the card.
  prefsState& s = b.state;
  if (!s.syncAvailable) return;
  PrefsCard* card = b.card();
  // syncChanged saves whatever syncEnabled holds, so the switch has to have stored its new value
  // there before the callback runs.
  SwitchButton* sw =
      b.headerSwitch(card, &PrefsSync, s.syncEnabled, &PrefsSyncLabel, [&s] { s.syncChanged(); });
  b.note(card, [&s] { return stateNote(s); });

  // Path and chooser link share one container, so a single visibility rule shows or hides both.
  QWidget* folderPart = new QWidget(card);
  auto* folderColumn = new QVBoxLayout(folderPart);
  folderColumn->setContentsMargins(0, 0, 0, 0);
  folderColumn->setSpacing(look::controls::gapBetween(look::prefsCardStyle.gap));
  PageBuilder::layoutOf(card)->addWidget(folderPart);
  // The folder as the system writes paths.
  b.note(folderPart, folderColumn, [&s] { return QDir::toNativeSeparators(s.syncFolder.value()); });
  // The choice comes back later through the state's own callback; a cancelled chooser yields an
  // empty folder there and changes nothing.
  LinkButton* choose = b.link(folderPart, folderColumn, &PrefsSyncChoose, [&s] { s.chooseSyncFolder(); });
  b.accessibleName(choose, &PrefsSyncChooseLabel);
  b.visibleWhile(
      folderPart, [&s] { return s.syncEnabled.value(); }, sw);

  QWidget* passRow = nullptr;
  QBoxLayout* row = b.row(card, &passRow);
  auto* field = new PassphraseField(passRow);
  row->addWidget(field, 1);
  // dark may be null, which counts as the light look.
  b.watches.bind<bool>([dark = s.panel.dark] { return dark && dark->value(); },
                       [field](bool d) { field->setColors(look::controlColors(d)); });
  b.accessibleName(field, &PrefsSyncPassphraseLabel);
  b.watches.bind<QString>(&PrefsSyncPassphrase, [field](const QString& t) { field->setPlaceholderText(t); });
  // The link only tells the field to enter. The passphrase itself reaches the state through the
  // entered signal connected below, so the card never holds a copy.
  LinkButton* use = b.link(passRow, row, &PrefsSyncUse, [field] { field->enter(); });
  b.accessibleName(use, &PrefsSyncUseLabel);
  QObject::connect(field, &PassphraseField::entered, field,
                   [&s](const QString& passphrase) { s.useSyncPassphrase(passphrase); });
  // Stricter than useSyncPassphrase, which turns away a passphrase when sync is off or no folder
  // is set: the row also hides while the folder is missing. It stays visible during a running
  // sync.
  b.visibleWhile(
      passRow, [&s] { return s.syncEnabled && !s.syncFolder.value().isEmpty() && !s.syncFolderMissing; },
      choose);

  // Whether the passphrase is kept, once the folder has taken one.
  b.note(card, [&s] {
    // kept is reported only in the Running state; in any other state the note is empty, so it does
    // not contradict the status note above.
    if (!s.syncEnabled || s.sync.value().state != State::Running) return QString();
    return s.sync.value().kept ? PrefsSyncKept() : PrefsSyncNotKept();
  });

  QWidget* devicesPart = new QWidget(card);
  auto* devicesColumn = new QVBoxLayout(devicesPart);
  devicesColumn->setContentsMargins(0, 0, 0, 0);
  devicesColumn->setSpacing(0);
  PageBuilder::layoutOf(card)->addWidget(devicesPart);
  auto* devicesTitle = new QLabel(devicesPart);
  b.styled(devicesTitle, true);
  devicesColumn->addWidget(devicesTitle);
  b.watches.bind<QString>(&PrefsSyncDevices, [devicesTitle](const QString& t) { devicesTitle->setText(t); });
  // The pointer is copied into the lambda below and read whenever the list text is made, so it
  // must be set before the card is built.
  QProperty<Timestamp>* now = s.panel.now;
  b.note(devicesPart, devicesColumn, [&s, now] { return devicesText(s.sync.value().devices, now->value()); });
  // The title sits in the same container as the list, so no heading is left standing over an empty
  // list.
  b.visibleWhile(devicesPart, [&s] { return s.syncEnabled && !s.sync.value().devices.isEmpty(); });
}
