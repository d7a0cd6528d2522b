// A check against a real HTTPS server on loopback: what is offered, what is refused and
// the log line that says why, and what a check by hand shows.

#include "app/updates/updateplugin.h"
#include "app/updates/updatewindow.h"
#include "support/logcapture.h"
#include "support/updatefixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <atomic>

using updates::UpdatePlugin;
using updates::UpdateWindow;

namespace {

// Drives an UpdatePlugin through whole checks against a local HTTPS server and looks at four
// results: the offered signal, the log, the last check's time and the update window. A test sets
// up the fixture's routes and the options first, because the plugin is built from those options,
// and then calls checkOnce, which returns when the service reports a change. The signal spy and
// the log capture are put in place before the check so that they miss nothing. State passes
// between plugins only through the fixture's state file, which the test of skipped versions edits
// between two of them.
std::unique_ptr<UpdatePlugin> make(const updates::Options& options) {
  // Calling value() on an rvalue result lets the unique_ptr be moved out, as it cannot be copied.
  return std::move(UpdatePlugin::Register(options)).value();
}

// Runs one check by hand and waits for the service to finish it.
bool checkOnce(UpdatePlugin& plugin) {
  // The callback holds its own share of the counter, so a late call cannot touch a dead local. It
  // is atomic so that the callback may run on another thread than the wait.
  auto changes = std::make_shared<std::atomic<int>>(0);
  // Subscribed before the check starts, or a quick answer could be missed and the wait would run
  // its full ten seconds.
  const auto unsubscribe = plugin.onChange([changes] { ++*changes; });
  plugin.check();
  const bool done = QTest::qWaitFor([&] { return *changes > 0; }, 10000);
  unsubscribe();
  // The window is updated by a post that was queued before the subscribers were told.
  QCoreApplication::processEvents();
  // False means that no change was reported within the time limit, so callers wrap the call in
  // QVERIFY.
  return done;
}

// Takes the first label found in the window as its heading, so a label placed before it would
// break these comparisons. Without a window the text is empty, and the comparison fails instead of
// crashing.
QString heading(UpdateWindow* window) {
  return window ? window->findChild<QLabel*>()->text() : QString();
}

}  // namespace

class TestUpdateCheck : public QObject {
  Q_OBJECT

private slots:
  void offersNewerRelease_data() {
    QTest::addColumn<bool>("viaRedirect");
    QTest::newRow("at the feed address") << false;
    QTest::newRow("after a redirect to HTTPS") << true;
  }
  void offersNewerRelease() {
    QFETCH(bool, viaRedirect);
    UpdateFixture f;
    f.manualOnly();
    f.serveRelease(f.release);
    updates::Options options = f.options();
    if (viaRedirect) {
      // Both the manifest and its signature are moved, each with a 301 to its real address, so the
      // check has to follow two separate redirects to succeed.
      f.server.route(
          QStringLiteral("/moved.json"),
          HttpsServer::Response{301, {}, f.server.url(QStringLiteral("/feed.json")).toEncoded(), {}});
      options.build.feed = f.server.url(QStringLiteral("/moved.json")).toString();
      // The signature sits beside the address the build names.
      f.server.route(
          QStringLiteral("/moved.json.sig"),
          HttpsServer::Response{301, {}, f.server.url(QStringLiteral("/feed.json.sig")).toEncoded(), {}});
    }
    auto plugin = make(options);
    QSignalSpy offered(plugin.get(), &UpdatePlugin::offered);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QVERIFY(checkOnce(*plugin));
    QTRY_COMPARE(offered.count(), 1);
    QCOMPARE(offered.first().first().toString(), QStringLiteral("2.0.0"));
    // The second of slack allows for a stored time slightly earlier than the one taken before the
    // check.
    QVERIFY(plugin->lastCheck() >= before.addSecs(-1));

    UpdateWindow* window = plugin->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->mode(), UpdateWindow::Mode::Offer);
    QVERIFY(heading(window).contains(QStringLiteral("2.0.0")));
    // Every control is named and the offer's three choices are there.
    QStringList buttons;
    // isVisibleTo leaves out buttons hidden within the window, such as those that belong to
    // another mode. The comparison below also fixes the order of the three.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->isVisibleTo(window)) buttons += b->text();
    QCOMPARE(buttons, (QStringList{"Install", "Skip this version", "Later"}));
  }

  void refused_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("logged");
    // Three different causes share this message, since verification can only tell that key,
    // signature and bytes do not belong together.
    const QString mismatch = QStringLiteral("the signature does not match the manifest");
    QTest::newRow("bad signature") << "bad signature" << mismatch;
    QTest::newRow("a changed byte") << "changed byte" << mismatch;
    QTest::newRow("another key") << "wrong key" << mismatch;
    QTest::newRow("signature not Base64") << "garbled signature"
                                          << "the signature is not 64 bytes of Base64";
    QTest::newRow("older version") << "older"
                                   << "version 0.9.0 is not newer than 1.0.0";
    QTest::newRow("equal version") << "equal"
                                   << "version 1.0.0 is not newer than 1.0.0";
    QTest::newRow("malformed field") << "malformed"
                                     << "manifest field \"sha256\" is not 64 hex digits";
    QTest::newRow("another platform") << "platform"
                                      << "the manifest is for windows-amd64, not linux-amd64";
    QTest::newRow("oversized manifest") << "oversized"
                                        << "feed.json: larger than 65536 bytes";
    QTest::newRow("slow server") << "slow"
                                 << "feed.json: timed out after 1 s";
    QTest::newRow("redirect to HTTP") << "redirect"
                                      << "redirect to a non-HTTPS address refused: http://";
    QTest::newRow("redirect loop") << "loop"
                                   << "feed.json: redirected in a loop, back to https://";
    QTest::newRow("six redirects") << "hops"
                                   << "feed.json: more than 5 redirects";
    QTest::newRow("certificate not trusted") << "untrusted"
                                             << "feed.json: certificate: ";
    QTest::newRow("no signature") << "no signature"
                                  << "feed.json.sig: the server answered 404";
  }
  void refused() {
    QFETCH(QString, problem);
    QFETCH(QString, logged);
    UpdateFixture f;
    f.manualOnly();
    updates::Options options = f.options();
    // Short for the server that never answers. Seven connections, each with its own
    // handshake, take longer than that on a loaded machine under Wine, and one may wait
    // longer than the pause limit for its turn: the redirect limit is what that case checks.
    options.manifestLimits.total = std::chrono::seconds(1);
    if (problem == u"hops") options.manifestLimits = {options.manifestLimits.maxBytes, std::chrono::seconds(20), std::chrono::seconds(10)};
    const QJsonObject release = f.manifestFor(QStringLiteral("2.0.0"), f.release);
    const QByteArray bytes = QJsonDocument(release).toJson();
    // Returns the valid release with one field replaced, leaving release itself unchanged. The
    // rows that use it expect a complaint about that field or the size, not about the signature.
    const auto with = [&release](const char* key, const QJsonValue& value) {
      QJsonObject m = release;
      m.insert(QLatin1String(key), value);
      return QJsonDocument(m).toJson();
    };

    if (problem == u"bad signature") {
      // 64 bytes is the right length for a signature, so this gets past the format check and fails
      // at the verification.
      f.serveFeed(bytes, QByteArray(64, 'x').toBase64());
    } else if (problem == u"changed byte") {
      // One letter changes and the length stays the same, while the signature is still the one for
      // the original bytes.
      QByteArray changed = bytes;
      changed.replace("Faster", "Fastes");
      f.serveFeed(changed, f.signer.signBase64(bytes));
    } else if (problem == u"wrong key") {
      // A fresh signer has its own key pair, so the signature is well formed but does not belong
      // to the build's key.
      f.serveFeed(bytes, testcrypto::Signer().signBase64(bytes));
    } else if (problem == u"garbled signature") {
      f.serveFeed(bytes, "not a signature");
    } else if (problem == u"older") {
      f.serveFeed(with("version", "0.9.0"));
    } else if (problem == u"equal") {
      f.serveFeed(with("version", "1.0.0"));
    } else if (problem == u"malformed") {
      f.serveFeed(with("sha256", "xyz"));
    } else if (problem == u"platform") {
      f.serveFeed(with("platform", "windows-amd64"));
    } else if (problem == u"oversized") {
      // The notes alone are 70 * 1024 = 71680 bytes, over the limit of 65536 that the log line
      // names.
      f.serveFeed(with("notes", QString(70 * 1024, u'n')));
    } else if (problem == u"slow") {
      f.server.route(QStringLiteral("/feed.json"),
                     HttpsServer::Response{200, bytes, {}, HttpsServer::Response::Way::Silent});
    } else if (problem == u"redirect") {
      f.serveFeed(bytes);
      // The target names the HTTPS server's own port but with the http scheme, and it is the
      // scheme that must be refused.
      f.server.route(QStringLiteral("/feed.json"),
                     HttpsServer::Response{
                         302, {}, "http://127.0.0.1:" + QByteArray::number(f.server.port()) + "/x", {}});
    } else if (problem == u"loop") {
      f.serveFeed(bytes);
      // The feed address redirects to itself, so the loop is reported at the first repeat and not
      // by the redirect limit.
      f.server.route(
          QStringLiteral("/feed.json"),
          HttpsServer::Response{302, {}, f.server.url(QStringLiteral("/feed.json")).toEncoded(), {}});
    } else if (problem == u"hops") {
      f.serveFeed(bytes);
      // /feed.json leads to /hop1 and so on until /hop5 leads to /hop6, which makes six redirects,
      // one more than the five allowed. The manifest waits at /hop6, so a check without the limit
      // would get it.
      for (int hop = 0; hop < 6; ++hop)
        f.server.route(hop == 0 ? QStringLiteral("/feed.json") : QStringLiteral("/hop%1").arg(hop),
                       HttpsServer::Response{
                           302, {}, f.server.url(QStringLiteral("/hop%1").arg(hop + 1)).toEncoded(), {}});
      f.server.route(QStringLiteral("/hop6"), bytes);
    } else if (problem == u"untrusted") {
      f.serveFeed(bytes);
      // The feed is served correctly; only the emptied list of trusted certificates makes the
      // connection fail.
      options.build.trusted.clear();
    } else if (problem == u"no signature") {
      // Only the manifest has a route, so the request for the signature is answered with 404.
      f.server.route(QStringLiteral("/feed.json"), bytes);
    }

    auto plugin = make(options);
    QSignalSpy offered(plugin.get(), &UpdatePlugin::offered);
    LogCapture log;
    QVERIFY(checkOnce(*plugin));
    const QString text = log.text();
    QVERIFY2(text.contains(QStringLiteral("vellumbox: update check: ")) && text.contains(logged),
             qPrintable(text));
    // One newline means one log line, so a failure must not be reported twice.
    QCOMPARE(text.count(u'\n'), 1);
    QCOMPARE(offered.count(), 0);
    // A failed check counts as a check, so its time is recorded as well.
    QVERIFY(plugin->lastCheck().isValid());
    // A check by hand says what happened in the service's window.
    UpdateWindow* window = plugin->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->mode(), UpdateWindow::Mode::Message);
    // An equal or older release is logged with its reason, but the user is told that the installed
    // version is the newest, not that the check failed.
    if (problem == u"equal" || problem == u"older")
      QCOMPARE(heading(window), QStringLiteral("Vellumbox 1.0.0 is the newest version."));
    else
      QVERIFY2(heading(window).startsWith(QStringLiteral("Couldn't check for updates: ")),
               qPrintable(heading(window)));
  }

  // A build without a feed and a key cannot update, and a check by hand, here from the
  // tray's item, says so.
  void developmentBuildExplains() {
    UpdateFixture f;
    updates::Options options = f.options();
    options.build.feed.clear();
    options.build.key.clear();
    auto plugin = make(options);
    QMenu menu;
    QAction* item = plugin->menuItem(&menu);
    QCOMPARE(item->parent(), &menu);
    QCOMPARE(item->text(), QStringLiteral("Check for updates…"));
    item->trigger();
    QTRY_VERIFY(plugin->window() && plugin->window()->isVisible());
    QCOMPARE(heading(plugin->window()), QStringLiteral("Updates are not enabled for this build."));
    // With no feed or key the check ends before any request, so no time is recorded and the server
    // sees nothing.
    QVERIFY(!plugin->lastCheck().isValid());
    QCOMPARE(f.server.requests(QStringLiteral("/feed.json")), 0);
  }

  // Skip this version, chosen from the keyboard, keeps the next automatic check quiet.
  void skippedVersionIsNotOfferedAgain() {
    UpdateFixture f;
    f.manualOnly();
    f.serveRelease(f.release);
    {
      // The inner scope destroys this plugin before the state file is edited below, so the second
      // plugin starts from the edited file.
      auto plugin = make(f.options());
      QSignalSpy offered(plugin.get(), &UpdatePlugin::offered);
      QVERIFY(checkOnce(*plugin));
      QTRY_COMPARE(offered.count(), 1);
      UpdateWindow* window = plugin->window();
      // focusWidget reports a widget of the active window, so the window must be active before
      // keys are sent to it.
      QApplication::setActiveWindow(window);
      QAbstractButton* skip = nullptr;
      for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text() == u"Skip this version") skip = b;
      QVERIFY(skip);
      // Tab from the default button reaches it.
      for (int i = 0; i < 5 && QApplication::focusWidget() != skip; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), skip);
      QTest::keyClick(skip, Qt::Key_Space);
      QVERIFY(!window->isVisible());
      // Retried, because the choice may reach the state file a little after the window has closed.
      QTRY_COMPARE(updates::readState(f.statePath()).skippedVersion, QStringLiteral("2.0.0"));
    }
    // Automatic checks are turned on and the last check cleared, so that one is due as soon as the
    // next plugin exists. The skipped version stays in the file.
    updates::UpdateState s = updates::readState(f.statePath());
    s.automaticChecks = true;
    s.lastCheck = {};
    updates::writeState(f.statePath(), s);
    // Captured before the plugin is made, since the automatic check starts without a call from
    // here.
    LogCapture log;
    auto plugin = make(f.options());
    QSignalSpy offered(plugin.get(), &UpdatePlugin::offered);
    // The last check was cleared above, so a valid time shows that the automatic check has
    // finished.
    QTRY_VERIFY(plugin->lastCheck().isValid());
    QCoreApplication::processEvents();
    QVERIFY(log.text().contains(
        QStringLiteral("vellumbox: update check: version 2.0.0 is available but was skipped")));
    QCOMPARE(offered.count(), 0);
    // A skipped version must not even create the window, as nobody asked for this check.
    QVERIFY(!plugin->window());
    // A check by hand still offers it.
    QVERIFY(checkOnce(*plugin));
    QTRY_COMPARE(offered.count(), 1);
    QCOMPARE(offered.first().first().toString(), QStringLiteral("2.0.0"));
    QCOMPARE(plugin->window()->mode(), UpdateWindow::Mode::Offer);
  }
};

QTEST_MAIN(TestUpdateCheck)
#include "test_updatecheck.moc"
