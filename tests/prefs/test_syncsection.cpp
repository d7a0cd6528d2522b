// The settings page's sync card as a user meets it: what its notes say in each state of
// the service and its passphrase flow, the switch and the folder chooser saved and handed
// to the application, the passphrase typed once and never shown back, the computers seen
// with their last write, and its controls by keyboard. Offscreen, over a real settings
// file, with a recording fake of the application.

#include "locales/catalog_gen.h"
#include "prefs/pagefixture.h"
#include "prefs/prefsfixture.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/passphrasefield.h"
#include "ui/prefs/switchbutton.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;
using State = prefsSync::State;

Q_DECLARE_METATYPE(State)

namespace {

const QString kSwitch = u"Sync the history with other computers"_s;
const QString kChoose = u"Choose the sync folder"_s;
const QString kField = u"Passphrase of the sync folder"_s;
const QString kUse = u"Use this passphrase"_s;

// A settings file with sync on or off and folder (absolute, or empty).
QByteArray settingsWith(bool enabled, const QString& folder) {
  return u"{\"syncEnabled\": %1, \"syncFolder\": \"%2\"}"_s.arg(enabled ? u"true"_s : u"false"_s, folder)
      .toUtf8();
}

}  // namespace

class TestSyncSection : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(!locales::init());
    locales::catalog().setLanguage(u"en"_s);
  }

  void absentWithoutSync() {
    PrefsFixture f;
    Page p(f);
    QVERIFY(!p.named<SwitchButton>(kSwitch));
    QVERIFY(!p.page->findChild<PassphraseField*>());
  }

  void notes_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("folder");  // "here": a folder that exists; "gone": one that does not
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("keyringNote");  // empty: none shown
    QTest::addColumn<bool>("field");           // the passphrase field is offered
    const QString none;
    QTest::newRow("off")
        << false << u"here"_s << State::Off << false << false
        << u"Shares this history, encrypted, through a folder that a sync tool keeps the same on each of your computers."_s
        << none << false;
    QTest::newRow("no folder yet") << true << QString() << State::Off << false << false
                                   << u"Choose the folder to sync through."_s << none << false;
    QTest::newRow("folder gone") << true << u"gone"_s << State::Failed << false << false
                                 << u"This folder doesn't exist."_s << none << false;
    QTest::newRow("waiting for the passphrase")
        << true << u"here"_s << State::Off << true << false
        << u"Type the folder's passphrase, the same on every computer, and press Enter."_s << none << true;
    QTest::newRow("opening") << true << u"here"_s << State::Opening << false << true
                             << u"Opening the sync folder…"_s << none << true;
    QTest::newRow("wrong passphrase")
        << true << u"here"_s << State::WrongPassphrase << true << false
        << u"Wrong passphrase for this folder. Type it again."_s << none << true;
    QTest::newRow("running, kept") << true << u"here"_s << State::Running << false << true << u"Syncing."_s
                                   << u"The passphrase is kept in this computer's keyring."_s << true;
    QTest::newRow("running, no keyring")
        << true << u"here"_s << State::Running << false << false << u"Syncing."_s
        << u"No keyring answers here: the passphrase is asked at each start."_s << true;
    QTest::newRow("failed") << true << u"here"_s << State::Failed << false << true
                            << u"Sync stopped: the folder is read-only"_s << none << true;
  }
  void notes() {
    QFETCH(bool, enabled);
    QFETCH(QString, folder);
    QTemporaryDir place;
    if (folder == u"here")
      folder = place.path();
    else if (folder == u"gone")
      folder = place.filePath(u"gone"_s);
    PrefsFixture f(settingsWith(enabled, folder));
    f.host.syncable = true;
    QFETCH(State, state);
    f.host.syncState.state = state;
    f.host.syncState.message = u"the folder is read-only"_s;
    QFETCH(bool, waiting);
    f.host.syncState.waiting = waiting;
    QFETCH(bool, kept);
    f.host.syncState.kept = kept;
    Page p(f);
    QFETCH(QString, note);
    QVERIFY2(p.shows(note), qPrintable(note));
    QFETCH(QString, keyringNote);
    for (const QString& other : {u"The passphrase is kept in this computer's keyring."_s,
                                 u"No keyring answers here: the passphrase is asked at each start."_s})
      QCOMPARE(p.shows(other), other == keyringNote);
    QCOMPARE(p.named<SwitchButton>(kSwitch)->isChecked(), enabled);
    auto* field = p.named<PassphraseField>(kField);
    QTEST(field->isVisibleTo(&p.window), "field");
    // The folder, with its chooser, while sync is on.
    QCOMPARE(p.named<LinkButton>(kChoose)->isVisibleTo(&p.window), enabled);
    if (enabled && !folder.isEmpty()) QVERIFY(p.shows(QDir::toNativeSeparators(folder)));
  }

  // The switch and the chooser save first, then hand the change to the application; a
  // cancelled chooser changes nothing.
  void switchAndFolder() {
    PrefsFixture f;
    f.host.syncable = true;
    Page p(f);
    auto* sw = p.named<SwitchButton>(kSwitch);
    QTest::mouseClick(sw, Qt::LeftButton);
    QVERIFY(f.settings->Get().SyncEnabled);
    QCOMPARE(f.host.calls.takeLast(), u"sync settings"_s);
    auto* choose = p.named<LinkButton>(kChoose);
    QVERIFY(choose->isVisibleTo(&p.window));
    QVERIFY(p.shows(u"Choose the folder to sync through."_s));

    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(f.host.calls.takeLast(), u"choose folder "_s);
    QCOMPARE(f.settings->Get().SyncFolder, QString());

    QTemporaryDir place;
    f.host.chosenFolder = place.path();
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(f.host.calls.mid(f.host.calls.size() - 2),
             (QStringList{u"choose folder "_s, u"sync settings"_s}));
    QCOMPARE(f.settings->Get().SyncFolder, place.path());
    QVERIFY(p.shows(QDir::toNativeSeparators(place.path())));
    QVERIFY(p.named<PassphraseField>(kField)->isVisibleTo(&p.window));
    // The chooser opens where the folder is.
    QTest::mouseClick(choose, Qt::LeftButton);
    QCOMPARE(f.host.calls.at(f.host.calls.size() - 2), u"choose folder "_s + place.path());

    QTest::mouseClick(sw, Qt::LeftButton);
    QVERIFY(!f.settings->Get().SyncEnabled);
    QCOMPARE(f.host.calls.takeLast(), u"sync settings"_s);
    QVERIFY(!choose->isVisibleTo(&p.window));
  }

  // Typed once, handed over by Enter or the Use link, and never shown back nor saved.
  void passphrase() {
    QTemporaryDir place;
    PrefsFixture f(settingsWith(true, place.path()));
    f.host.syncable = true;
    f.host.syncState.waiting = true;
    Page p(f);
    auto* field = p.named<PassphraseField>(kField);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);  // nothing typed: nothing handed over
    QTest::keyClicks(field, u"correct horse "_s);
    field->insert(u"ünïcode"_s);  // typed through an input method
    QVERIFY(!field->displayText().contains(u"horse"_s));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.host.passphrases, (QList<QByteArray>{u"correct horse ünïcode"_s.toUtf8()}));
    QCOMPARE(field->text(), QString());
    QTest::keyClicks(field, u"second try"_s);
    QTest::mouseClick(p.named<LinkButton>(kUse), Qt::LeftButton);
    QCOMPARE(f.host.passphrases.size(), 2);
    QCOMPARE(f.host.passphrases.last(), QByteArray("second try"));
    QCOMPARE(field->text(), QString());
    QVERIFY(!f.settingsBytes().contains("horse"));
    QVERIFY(!f.settingsBytes().contains("second try"));
  }

  // The computers seen and when each last wrote, following the service's news while the
  // page is open.
  void devices() {
    QTemporaryDir place;
    PrefsFixture f(settingsWith(true, place.path()));
    f.host.syncable = true;
    f.host.syncState.state = State::Running;
    Page p(f);
    QVERIFY(!p.shows(u"Computers seen"_s));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    f.host.syncState.devices = {{u"desk"_s, now.addSecs(-5 * 60), true},
                                {u"laptop"_s, now.addSecs(-2 * 3600), false},
                                {u"new one"_s, QDateTime(), false}};
    f.state->readSync();
    QVERIFY(p.shows(u"Computers seen"_s));
    QVERIFY(
        p.shows(u"desk (this computer) · wrote 5 minutes ago\n"
                u"laptop · wrote 2 hours ago\n"
                u"new one · nothing written yet"_s));
    // A refused passphrase on the way is said at once.
    f.host.syncState.state = State::WrongPassphrase;
    f.state->readSync();
    QVERIFY(p.shows(u"Wrong passphrase for this folder. Type it again."_s));
  }

  // Every control of the card in the page's Tab order, under its catalogue name.
  void byKeyboard() {
    QTemporaryDir place;
    PrefsFixture f(settingsWith(true, place.path()));
    f.host.syncable = true;
    Page p(f);
    QStringList reached;
    QWidget* first = QApplication::focusWidget();
    QWidget* w = first;
    do {
      reached << w->accessibleName();
      QTest::keyClick(w, Qt::Key_Tab);
      w = QApplication::focusWidget();
    } while (w && w != first && reached.size() < 40);
    const qsizetype at = reached.indexOf(kSwitch);
    QVERIFY2(at >= 0, qPrintable(reached.join(u", ")));
    QCOMPARE(reached.mid(at, 4), (QStringList{kSwitch, kChoose, kField, kUse}));
  }
};

QTEST_MAIN(TestSyncSection)
#include "test_syncsection.moc"
