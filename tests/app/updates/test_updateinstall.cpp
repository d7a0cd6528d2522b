// Accepting an offer: the download is checked against the signed size and SHA-256 before
// anything is replaced; a good one takes the program's place with the previous version
// kept beside it, and anything else leaves the program as it was, without a partial file.

#include "app/updates/folderlock.h"
#include "app/updates/install.h"
#include "app/updates/updateplugin.h"
#include "app/updates/updatewindow.h"
#include "core/files.h"
#include "support/logcapture.h"
#include "support/updatefixture.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using updates::UpdatePlugin;
using updates::UpdateWindow;

namespace {

// Checks by hand, waits for the offer and accepts it with Enter.
std::unique_ptr<UpdatePlugin> acceptOffer(const updates::Options& options) {
  auto plugin = std::move(UpdatePlugin::Register(options)).value();
  QSignalSpy offered(plugin.get(), &UpdatePlugin::offered);
  plugin->check();
  if (!QTest::qWaitFor([&] { return offered.count() == 1; }, 10000)) return nullptr;
  UpdateWindow* window = plugin->window();
  QApplication::setActiveWindow(window);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  return plugin;
}

// A verified download of the release, as the install takes it.
QString writeDownload(const UpdateFixture& f) {
  const QString download = f.root.filePath(QStringLiteral("download"));
  QFile d(download);
  if (d.open(QIODevice::WriteOnly)) d.write(f.release);
  return download;
}

}  // namespace

class TestUpdateInstall : public QObject {
  Q_OBJECT

private slots:
  void installsVerifiedRelease_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("in one piece") << "whole";
    // Each piece comes within the stall limit, the whole body well after it.
    QTest::newRow("trickled past the stall limit") << "trickle";
    // The manifest's size and the body both exactly at the download limit.
    QTest::newRow("exactly at the size limit") << "at limit";
  }
  void installsVerifiedRelease() {
    QFETCH(QString, way);
    UpdateFixture f;
    f.manualOnly();
    f.serveRelease(f.release);
    updates::Options options = f.options();
    if (way == u"trickle") {
      options.downloadLimits.stall = std::chrono::seconds(1);
      f.server.route(QStringLiteral("/release"),
                     HttpsServer::Response{200, f.release, {}, HttpsServer::Response::Way::Trickle, 8, 200});
    }
    if (way == u"at limit") options.downloadLimits.maxBytes = f.release.size();
    const QFile::Permissions permissions = QFile::permissions(f.program);
    auto plugin = acceptOffer(options);
    QVERIFY(plugin);
    QSignalSpy restart(plugin.get(), &UpdatePlugin::restartRequested);
    QVERIFY(restart.wait(10000));

    QCOMPARE(f.read(f.program), f.release);
    QCOMPARE(QFile::permissions(f.program), permissions);
    QCOMPARE(f.read(updates::previousPath(f.program)), f.installed);
    QVERIFY(!QFile::exists(updates::stagedPath(f.program)));
    QVERIFY(!QFile::exists(QDir(f.dataDir).filePath(QStringLiteral("update.part"))));
    const updates::UpdateState state = updates::readState(f.statePath());
    QCOMPARE(state.trialVersion, QStringLiteral("2.0.0"));
    QCOMPARE(state.trialPrevious, QStringLiteral("1.0.0"));
    QCOMPARE(state.trialState, QStringLiteral("trying"));
    const std::optional<updates::Trial> trial = plugin->pendingTrial();
    QVERIFY(trial);
    QCOMPARE(trial->program, f.program);
    QCOMPARE(trial->version, QStringLiteral("2.0.0"));
    QCOMPARE(plugin->window()->mode(), UpdateWindow::Mode::Installing);
    // Held from the download to the end of the first start.
    QVERIFY(updates::FolderLock::held(f.program));
  }

  void refusedDownload_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("logged");
    QTest::newRow("other bytes, same size") << "hash"
                                            << "the SHA-256 of the file does not match the manifest";
    QTest::newRow("shorter than the manifest says") << "short"
                                                    << "bytes; the manifest says";
    QTest::newRow("longer than the manifest says") << "long"
                                                   << "release: larger than 144000 bytes";
    QTest::newRow("connection cut") << "cut"
                                    << "release: Connection closed";
    QTest::newRow("plain HTTP address") << "http"
                                        << "not an HTTPS address";
  }
  void refusedDownload() {
    QFETCH(QString, problem);
    QFETCH(QString, logged);
    UpdateFixture f;
    f.manualOnly();
    QByteArray served = f.release;
    QJsonObject overrides;
    if (problem == u"hash") served[100] = 'X';
    if (problem == u"short") served.chop(1000);
    if (problem == u"long") served += "more";
    f.serveRelease(served, overrides);
    if (problem == u"cut")
      f.server.route(QStringLiteral("/release"),
                     HttpsServer::Response{200, f.release, {}, HttpsServer::Response::Way::Cut});
    if (problem == u"http") {
      // Signed, but the manifest's own check refuses such an address before a byte is fetched.
      QJsonObject m = f.manifestFor(QStringLiteral("2.0.0"), f.release);
      m.insert("url", "http://127.0.0.1:1/release");
      f.serveFeed(QJsonDocument(m).toJson());
    }
    LogCapture log;
    auto plugin = std::move(UpdatePlugin::Register(f.options())).value();
    QSignalSpy offered(plugin.get(), &UpdatePlugin::offered);
    QSignalSpy restart(plugin.get(), &UpdatePlugin::restartRequested);
    plugin->check();
    if (problem == u"http") {
      QTRY_VERIFY(plugin->window() && plugin->window()->isVisible());
      QCOMPARE(offered.count(), 0);
    } else {
      QTRY_COMPARE(offered.count(), 1);
      QApplication::setActiveWindow(plugin->window());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QTRY_COMPARE_WITH_TIMEOUT(plugin->window()->mode(), UpdateWindow::Mode::Message, 10000);
      QVERIFY2(plugin->window()->findChild<QLabel*>()->text().startsWith("Couldn't download the update: "),
               qPrintable(plugin->window()->findChild<QLabel*>()->text()));
    }
    const QString text = log.text();
    QVERIFY2(text.contains(logged), qPrintable(text));
    QCOMPARE(restart.count(), 0);
    QCOMPARE(f.read(f.program), f.installed);
    QVERIFY(!QFile::exists(updates::previousPath(f.program)));
    QVERIFY(!QFile::exists(updates::stagedPath(f.program)));
    QVERIFY(!QFile::exists(QDir(f.dataDir).filePath(QStringLiteral("update.part"))));
    QVERIFY(updates::readState(f.statePath()).trialVersion.isEmpty());
    QVERIFY(!plugin->pendingTrial());
    QVERIFY(!updates::FolderLock::held(f.program));
  }

  // Another copy sharing the installation is installing: this one refuses before it
  // downloads anything.
  void refusedWhileAnotherInstalls() {
    UpdateFixture f;
    f.manualOnly();
    f.serveRelease(f.release);
    auto other = updates::FolderLock::take(f.program).value();
    LogCapture log;
    auto plugin = acceptOffer(f.options());
    QVERIFY(plugin);
    QTRY_COMPARE(plugin->window()->mode(), UpdateWindow::Mode::Message);
    const QString heading = plugin->window()->findChild<QLabel*>()->text();
    QVERIFY2(heading.contains(QStringLiteral("another copy of Vellumbox is updating ") + f.program),
             qPrintable(heading));
    QVERIFY(log.text().contains(
        QStringLiteral("vellumbox: update install: another copy of Vellumbox is updating")));
    QCOMPARE(f.server.requests(QStringLiteral("/release")), 0);
    QCOMPARE(f.read(f.program), f.installed);
    QVERIFY(!plugin->pendingTrial());
  }

  // Stopped between any two steps, as by a kill, the program is still there and whole,
  // and the next install goes through.
  void stoppedBetweenSteps_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("release copied beside") << int(updates::InstallStep::Staged);
    QTest::newRow("copy checked") << int(updates::InstallStep::Verified);
    QTest::newRow("previous version kept") << int(updates::InstallStep::PreviousKept);
  }
  void stoppedBetweenSteps() {
    QFETCH(int, step);
    UpdateFixture f;
    const QString download = writeDownload(f);
    const QFile::Permissions permissions = QFile::permissions(f.program);
    const QByteArray sha = QCryptographicHash::hash(f.release, QCryptographicHash::Sha256);
    QVERIFY(updates::installUpdate(download, f.program, sha,
                                   [step](updates::InstallStep at) { return int(at) != step; }));
    QCOMPARE(f.read(f.program), f.installed);
    QCOMPARE(QFile::permissions(f.program), permissions);
    if (step == int(updates::InstallStep::PreviousKept))
      QCOMPARE(f.read(updates::previousPath(f.program)), f.installed);

    QVERIFY(!updates::installUpdate(download, f.program, sha));
    QCOMPARE(f.read(f.program), f.release);
    QCOMPARE(f.read(updates::previousPath(f.program)), f.installed);
    QVERIFY(!QFile::exists(updates::stagedPath(f.program)));
  }

  // Only the file that was checked takes the program's name: one written or put under
  // the staged name by another process meanwhile is refused.
  void refusesStagedFileChanged_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("error");
    QTest::newRow("rewritten before the check")
        << int(updates::InstallStep::Staged) << "the copy does not match the download";
    QTest::newRow("replaced after the check")
        << int(updates::InstallStep::PreviousKept) << "changed after it was checked";
  }
  void refusesStagedFileChanged() {
    QFETCH(int, step);
    QFETCH(QString, error);
    UpdateFixture f;
    const QString download = writeDownload(f);
    const QByteArray sha = QCryptographicHash::hash(f.release, QCryptographicHash::Sha256);
    const QString staged = updates::stagedPath(f.program);
    QByteArray other = f.release;
    other[10] = '!';
    const Error e = updates::installUpdate(download, f.program, sha, [&](updates::InstallStep at) {
      if (int(at) != step) return true;
      // Another process's file under the same name: rewritten in place, or renamed over it.
      if (at == updates::InstallStep::Staged) return !files::writeFile(staged, other);
      const QString elsewhere = staged + QStringLiteral(".other");
      return !files::writeFile(elsewhere, other) && !files::renameOver(elsewhere, staged);
    });
    QVERIFY(e);
    QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    QCOMPARE(f.read(f.program), f.installed);
    QVERIFY(!QFile::exists(staged));
  }

  // A failed rename halfway leaves the program where it was.
  void installKeepsProgramOnFailure() {
    UpdateFixture f;
    const QString download = writeDownload(f);
    // The copy is what runs, so a copy that differs from the verified hash is refused.
    QVERIFY(updates::installUpdate(download, f.program, QByteArray(32, 'x')));
    QCOMPARE(f.read(f.program), f.installed);
    QVERIFY(!QFile::exists(updates::stagedPath(f.program)));
    QVERIFY(!QFile::exists(updates::previousPath(f.program)));

    const QByteArray sha = QCryptographicHash::hash(f.release, QCryptographicHash::Sha256);
    QVERIFY(!updates::installUpdate(download, f.program, sha));
    QCOMPARE(f.read(f.program), f.release);
    QVERIFY(!updates::putBack(f.program));
    QCOMPARE(f.read(f.program), f.installed);
    QVERIFY(!QFile::exists(updates::previousPath(f.program)));
    QVERIFY(updates::putBack(f.program));  // nothing left to put back
    QCOMPARE(f.read(f.program), f.installed);
  }
};

QTEST_MAIN(TestUpdateInstall)
#include "test_updateinstall.moc"
