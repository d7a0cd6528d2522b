#include "core/excludedapps.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/settingsjson.h"
#include "support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

Q_DECLARE_METATYPE(Settings)

// Readable failures: QCOMPARE prints both sides through this.
char* toString(const Settings& s) {
  return qstrdup(encodeSettings(s).constData());
}

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(data), data.size());
}

// Written out rather than taken from Settings' initialisers, so a changed default shows.
Settings defaults() {
  Settings s;
  s.Shortcut = QStringLiteral("Ctrl+Alt+V");
  s.MaxItems = 500;
  s.PasteDirect = true;
  s.Placement = QStringLiteral("right");
  s.Notify = false;
  s.Language = QStringLiteral("en");
  s.ExpireDays = 0;
  s.ExcludedApps = {};
  return s;
}

const QByteArray defaultFile =
    "{\n"
    "  \"shortcut\": \"Ctrl+Alt+V\",\n"
    "  \"maxItems\": 500,\n"
    "  \"pasteDirect\": true,\n"
    "  \"placement\": \"right\",\n"
    "  \"notify\": false,\n"
    "  \"language\": \"en\",\n"
    "  \"expireDays\": 0\n"
    "}";

const QByteArray fullFile =
    "{\n"
    "  \"shortcut\": \"Ctrl+Shift+\\u003c\",\n"
    "  \"maxItems\": 2500,\n"
    "  \"pasteDirect\": false,\n"
    "  \"placement\": \"bottom\",\n"
    "  \"notify\": true,\n"
    "  \"language\": \"system\",\n"
    "  \"expireDays\": 30,\n"
    "  \"excludedApps\": [\n"
    "    {\n"
    "      \"name\": \"Notes \\u0026 Lists \\\"beta\\\" \xc3\xa9\\t\\u0001\",\n"
    "      \"id\": \"notes.exe\",\n"
    "      \"path\": \"C:\\\\Apps\\\\notes.exe\"\n"
    "    },\n"
    "    {\n"
    "      \"path\": \"/usr/bin/\\u003ckeys\\u003e\xef\xbf\xbd\\u2028\"\n"
    "    }\n"
    "  ]\n"
    "}";

Settings fullSettings() {
  Settings s;
  s.Shortcut = QStringLiteral("Ctrl+Shift+<");
  s.MaxItems = 2500;
  s.PasteDirect = false;
  s.Placement = QStringLiteral("bottom");
  s.Notify = true;
  s.Language = QStringLiteral("system");
  s.ExpireDays = 30;
  s.ExcludedApps = {
      {QStringLiteral("Notes & Lists \"beta\" \u00e9\t\u0001"), QStringLiteral("notes.exe"),
       QStringLiteral("C:\\Apps\\notes.exe")},
      // A lone surrogate cannot be written as UTF-8; it is kept as U+FFFD.
      {QString(), QString(), QStringLiteral("/usr/bin/<keys>") + QChar(0xD800) + QChar(0x2028)},
  };
  return s;
}

}  // namespace

class TestSettings : public QObject {
  Q_OBJECT
private slots:
  void init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("settings.json"));
  }

  // File contents to the settings they load as, with whether the damage is logged.
  void opensTolerantly_data() {
    QTest::addColumn<QByteArray>("content");  // null: no file
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<bool>("logged");

    QTest::newRow("no file") << QByteArray() << defaults() << false;
    Settings s = defaults();
    s.Placement = QStringLiteral("bottom");
    QTest::newRow("only placement") << QByteArray(R"({"placement":"bottom"})") << s << false;
    QTest::newRow("placement letter case") << QByteArray(R"({"placement":"Left"})") << defaults() << false;
    QTest::newRow("unknown language") << QByteArray(R"({"language":"fr"})") << defaults() << false;
    QTest::newRow("language letter case") << QByteArray(R"({"language":"ES"})") << defaults() << false;
    for (int days : {0, 1, 7, 30, 90}) {
      s = defaults();
      s.ExpireDays = days;
      QTest::addRow("expiry %d days kept", days)
          << QByteArray(R"({"expireDays":)" + QByteArray::number(days) + "}") << s << false;
    }
    for (const char* days : {"14", "-1", "2", "89", "91", "365", "-9223372036854775808"})
      QTest::addRow("expiry %s days becomes never", days)
          << QByteArray(R"({"expireDays":)") + days + "}" << defaults() << false;
    for (int minutes : {1, 10, 60, 0}) {
      s = defaults();
      s.ForgetSecretsMinutes = minutes;
      QTest::addRow("secrets forgotten after %d minutes kept", minutes)
          << QByteArray(R"({"forgetSecrets":)" + QByteArray::number(minutes) + "}") << s << false;
    }
    for (const char* minutes : {"5", "-1", "1440"})
      QTest::addRow("secrets forgotten after %s minutes becomes 10", minutes)
          << QByteArray(R"({"forgetSecrets":)") + minutes + "}" << defaults() << false;
    for (const char* limit : {"0", "-1", "-9223372036854775808"})
      QTest::addRow("limit %s becomes 500", limit)
          << QByteArray(R"({"maxItems":)") + limit + "}" << defaults() << false;
    QTest::newRow("limit absent") << QByteArray(R"({"notify":false})") << defaults() << false;
    s = defaults();
    s.MaxItems = 1;
    QTest::newRow("limit 1 kept") << QByteArray(R"({"maxItems":1})") << s << false;
    s = defaults();
    s.MaxItems = 3;
    QTest::newRow("limit below the store's floor") << QByteArray(R"({"maxItems":3})") << s << false;

    s = defaults();
    s.Placement = QStringLiteral("left");
    s.Language = QStringLiteral("es");
    s.Notify = true;
    QTest::newRow("wrong type, others taken")
        << QByteArray(R"({"placement":"left","maxItems":"500","notify":true,"language":"es"})") << s << true;
    QTest::newRow("cut in the middle") << fullFile.left(fullFile.size() / 2) << defaults() << true;
    QTest::newRow("empty file") << QByteArray("") << defaults() << true;
    QTest::newRow("not an object") << QByteArray(R"(["left"])") << defaults() << true;

    s = defaults();
    s.Placement = QStringLiteral("left");
    s.Notify = true;
    s.ExpireDays = 7;
    QTest::newRow("any letter case, unknown keys, null")
        << QByteArray(R"({"PLACEMENT":"left","Notify":true,"theme":"dark","shortcut":null,"EXPIREdays":7})")
        << s << false;

    s = defaults();
    s.ExcludedApps = {{QStringLiteral("Notes"), QStringLiteral("notes"), QString()},
                      {QStringLiteral("Notes 2"), QStringLiteral("notes"), QString()},
                      {QString(), QString(), QStringLiteral("/bin/keys")}};
    QTest::newRow("excluded: same ID kept, empty and exact repeats dropped")
        << QByteArray(R"({"excludedApps":[{"name":"Notes","id":"notes"},{"name":"Nobody"},)"
                      R"({"name":"Notes 2","id":"notes"},{"Name":"Notes","ID":"notes"},)"
                      R"({"path":"/bin/keys"},null,7]})")
        << s << true;
    QTest::newRow("excluded: empty list") << QByteArray(R"({"excludedApps":[]})") << defaults() << false;
    s = defaults();
    s.ExcludedApps = {{QString(), QStringLiteral("notes"), QString()}};
    s.Placement = QStringLiteral("left");
    QTest::newRow("excluded: wrong-typed name")
        << QByteArray(R"({"excludedApps":[{"name":5,"id":"notes"}],"placement":"left"})") << s << true;

    s = defaults();
    s.ExcludedApps = {{QStringLiteral("caf\uFFFD"), QStringLiteral("cafe"), QString()}};
    s.Placement = QStringLiteral("left");
    QTest::newRow("a byte that is not UTF-8 becomes U+FFFD, the rest is taken")
        << QByteArray("{\"excludedApps\":[{\"name\":\"caf\xe9\",\"id\":\"cafe\"}],\"placement\":\"left\"}")
        << s << false;

    s = defaults();
    s.Placement = QStringLiteral("left");
    QByteArray atLimit(R"({"placement":"left"})");
    atLimit += QByteArray(files::kSmallFileLimit - atLimit.size(), ' ');
    QTest::newRow("exactly at the size limit") << atLimit << s << false;

    s = defaults();
    s.SyncEnabled = true;
    s.SyncFolder = QStringLiteral("/home/me/Sync/clips");
    QTest::newRow("sync on, absolute folder")
        << QByteArray(R"({"syncEnabled":true,"syncFolder":"/home/me/Sync/clips"})") << s << false;
    s.SyncFolder.clear();
    QTest::newRow("sync: a relative folder is dropped")
        << QByteArray(R"({"syncEnabled":true,"syncFolder":"Sync/clips"})") << s << false;
  }

  void opensTolerantly() {
    QFETCH(QByteArray, content);
    QFETCH(Settings, expected);
    QFETCH(bool, logged);
    const QString& path = m_path;
    if (!content.isNull()) writeAll(path, content);

    LogCapture log;
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    const QStringList lines = log.lines();

    QCOMPARE(store->Get(), expected);
    if (logged) {
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines[0].startsWith(u"vellumbox: settings unreadable: "), qPrintable(lines[0]));
    } else {
      QCOMPARE(lines, QStringList());
    }
    // Opening never writes.
    QCOMPARE(readAll(path), content);
    QCOMPARE(QFile::exists(path), !content.isNull());
  }

  // A file that is there but cannot be read is logged like a damaged one; only a missing
  // file is silent. What is not a regular file, or is far too large to be settings, is not
  // read at all: a FIFO would never end the start, a device never end the read.
  void unreadableFileIsLogged_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("no read permission") << "mode 000";
#ifndef _WIN32
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "/dev/zero";
    QTest::newRow("a link to /dev/urandom") << "/dev/urandom";
#endif
    QTest::newRow("a byte over the size limit") << "large";
  }
  void unreadableFileIsLogged() {
    QFETCH(QString, what);
    if (what == u"folder") {
      QVERIFY(QDir().mkdir(m_path));
#ifndef _WIN32
    } else if (what == u"fifo") {
      QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    } else if (what.startsWith(u'/')) {
      QVERIFY(QFile::link(what, m_path));
#endif
    } else if (what == u"large") {
      // Valid settings, padded with white space to one byte past the limit.
      QByteArray big(R"({"placement":"left"})");
      big += QByteArray(files::kSmallFileLimit + 1 - big.size(), ' ');
      writeAll(m_path, big);
    } else {
#ifdef Q_OS_WIN
      QSKIP("no permission bits on Windows: a file's access list decides who reads it");
#endif
      writeAll(m_path, R"({"placement":"left"})");
      QVERIFY(QFile::setPermissions(m_path, {}));
      if (QFile probe(m_path); probe.open(QIODevice::ReadOnly)) QSKIP("this user reads any file");
    }
    LogCapture log;
    SettingsStorePtr store = SettingsStore::OpenSettings(m_path);
    const QStringList lines = log.lines();
    QCOMPARE(store->Get(), defaults());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(u"vellumbox: settings unreadable: "), qPrintable(lines[0]));
  }

  // The first change writes the whole file, whatever was there before.
  void writesDefaultFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("cut in the middle") << fullFile.left(40);
    QTest::newRow("empty excluded list") << QByteArray(R"({"excludedApps":[]})");
  }

  void writesDefaultFile() {
    QFETCH(QByteArray, content);
    const QString& path = m_path;
    if (!content.isNull()) writeAll(path, content);
    LogCapture log;  // keeps the damaged file's message out of the test output
    SettingsStore::OpenSettings(path)->Update([](Settings&) {});
    log.lines();
    QCOMPARE(readAll(path), defaultFile);
#ifndef _WIN32
    if (!content.isNull()) return;  // an existing file keeps its mode
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
#endif
  }

  void writesFullFile() {
    const QString& path = m_path;
    writeAll(path, defaultFile + QByteArray(2000, ' '));  // longer than what follows: truncated
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    const Settings full = fullSettings();
    store->Update([&](Settings& s) { s = full; });
    QCOMPARE(readAll(path), fullFile);

    Settings reread = full;
    reread.ExcludedApps[1].Path.replace(QChar(0xD800), QChar(0xFFFD));
    QCOMPARE(SettingsStore::OpenSettings(path)->Get(), reread);
  }

  // The secrets' lifetime is written after the expiry only when it is not the default, so
  // a file with the defaults stays as it always was.
  void forgetSecretsWrittenWhenSet() {
    SettingsStorePtr store = SettingsStore::OpenSettings(m_path);
    store->Update([](Settings& s) { s.ForgetSecretsMinutes = 0; });
    QVERIFY(readAll(m_path).contains("\"expireDays\": 0,\n  \"forgetSecrets\": 0\n}"));
    QCOMPARE(SettingsStore::OpenSettings(m_path)->Get().ForgetSecretsMinutes, 0);
    store->Update([](Settings& s) { s.ForgetSecretsMinutes = kDefaultForgetMinutes; });
    QCOMPARE(readAll(m_path), defaultFile);
  }

  // Likewise the sync fields, last; a folder kept while sync is off stays.
  void syncWrittenWhenSet() {
    SettingsStorePtr store = SettingsStore::OpenSettings(m_path);
    store->Update([](Settings& s) {
      s.SyncEnabled = true;
      s.SyncFolder = QStringLiteral("/srv/sync \"clips\"");
    });
    QVERIFY(readAll(m_path).endsWith(
        "\"expireDays\": 0,\n  \"syncEnabled\": true,\n  \"syncFolder\": \"/srv/sync \\\"clips\\\"\"\n}"));
    store->Update([](Settings& s) { s.SyncEnabled = false; });
    QCOMPARE(SettingsStore::OpenSettings(m_path)->Get().SyncFolder, QStringLiteral("/srv/sync \"clips\""));
    QVERIFY(!SettingsStore::OpenSettings(m_path)->Get().SyncEnabled);
    store->Update([](Settings& s) { s.SyncFolder.clear(); });
    QCOMPARE(readAll(m_path), defaultFile);
  }

  // Update writes the settings as changed, without repairing them.
  void updateDoesNotRepair() {
    const QString& path = m_path;
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    store->Update([](Settings& s) {
      s.Placement = QStringLiteral("top");
      s.ExcludedApps = {{}};
    });
    QCOMPARE(store->Get().Placement, QStringLiteral("top"));
    QVERIFY(readAll(path).contains("\"placement\": \"top\",\n"));
    QVERIFY(readAll(path).contains("\"excludedApps\": [\n    {}\n  ]\n}"));
  }

  // A failed write is logged; the change stays in memory and reaches the file with the
  // next successful update.
  void failedWriteIsKeptForTheNext() {
    const QString& path = m_path;
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    QVERIFY(QDir().mkdir(path));  // a folder where the file belongs: the write fails
    LogCapture log;
    store->Update([](Settings& s) { s.Notify = true; });
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(u"vellumbox: save settings: "), qPrintable(lines[0]));
    QCOMPARE(store->Get().Notify, true);

    QVERIFY(QDir().rmdir(path));
    store->Update([](Settings& s) { s.Placement = QStringLiteral("left"); });
    const Settings reread = SettingsStore::OpenSettings(path)->Get();
    QCOMPARE(reread.Notify, true);
    QCOMPARE(reread.Placement, QStringLiteral("left"));
  }

  // An update that reaches the file after a later one has been written does not undo it.
  void lateWriteDoesNotUndoALaterUpdate() {
    const QString& path = m_path;
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    std::atomic<bool> holdFirst{true};
    std::promise<void> firstChanged, secondDone;
    std::shared_future<void> secondWritten = secondDone.get_future().share();
    store->m_beforeWrite = [&] {
      if (!holdFirst.exchange(false)) return;
      firstChanged.set_value();
      secondWritten.wait();
    };
    std::thread first([&] { store->Update([](Settings& s) { s.Shortcut = QStringLiteral("Ctrl+F1"); }); });
    firstChanged.get_future().wait();
    store->Update([](Settings& s) { s.Notify = true; });
    secondDone.set_value();
    first.join();

    const Settings latest = store->Get();
    QCOMPARE(latest.Shortcut, QStringLiteral("Ctrl+F1"));
    QCOMPARE(latest.Notify, true);
    QCOMPARE(SettingsStore::OpenSettings(path)->Get(), latest);
  }

  // Updates from several threads at once while another thread reads: none is lost, a
  // copy handed out never changes under its holder, and the file ends with the last.
  void concurrentUpdatesEndWithTheLatest() {
    const QString& path = m_path;
    SettingsStorePtr store = SettingsStore::OpenSettings(path);
    constexpr int threads = 8, perThread = 40;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
      while (!done.load()) {
        const Settings copy = store->Get();
        const QList<ExcludedApp> apps = copy.ExcludedApps;
        // Every update adds one entry and raises the limit by one, under the same lock.
        if (copy.MaxItems - 500 != apps.size()) torn.fetch_add(1);
        std::this_thread::yield();
        if (copy.ExcludedApps != apps) torn.fetch_add(1);
      }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        for (int i = 0; i < perThread; ++i)
          store->Update([&](Settings& s) {
            s.MaxItems += 1;
            s.Shortcut = QStringLiteral("Ctrl+F%1").arg(t);
            s.ExcludedApps = ::addExcludedApp(
                s.ExcludedApps, SourceApp{{}, QStringLiteral("%1.%2").arg(t).arg(i), {}, {}, {}});
          });
      });
    for (std::thread& w : workers) w.join();
    done.store(true);
    reader.join();

    QCOMPARE(torn.load(), 0);
    const Settings last = store->Get();
    QCOMPARE(last.MaxItems, 500 + threads * perThread);
    QCOMPARE(last.ExcludedApps.size(), threads * perThread);
    QCOMPARE(SettingsStore::OpenSettings(path)->Get(), last);
  }

private:
  std::optional<QTemporaryDir> m_dir;  // a fresh folder for every test and row
  QString m_path;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
