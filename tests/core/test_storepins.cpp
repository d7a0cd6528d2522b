// Pinned items beside the history, and secrets that live in memory only.

#include "core/itemsjson.h"
#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace storetest;
using namespace std::chrono;

namespace {

QStringList texts(const QList<ItemPtr>& items) {
  QStringList out;
  for (const ItemPtr& item : items) out += item->Text;
  return out;
}

Item secretItem(const QString& text) {
  Item item = textItem(text);
  item.Secret = QStringLiteral("github");
  return item;
}

const QString kToken = QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789");

}  // namespace

class TestStorePins : public QObject {
  Q_OBJECT

  QTemporaryDir* m_dir = nullptr;
  QString path(const QString& name) const { return m_dir->filePath(name); }
  QList<ItemPtr> decodeFile(const QString& name) const {
    Result<QList<ItemPtr>> items = itemsjson::decode(readAll(path(name)));
    if (!items.ok()) qFatal("%s: %s", qPrintable(name), qPrintable(items.error().message()));
    return items.value();
  }

private slots:
  void init() { m_dir = new QTemporaryDir; }
  void cleanup() { delete m_dir; }

  // Pinned items come first, newest pin on top; unpinning puts the item back on top of the
  // history; an item is only ever in one list.
  void pinAndUnpin() {
    StorePtr store = open(m_dir->path());
    int changes = 0;
    store->OnChange([&] { ++changes; });
    for (const char* t : {"a", "b", "c", "d"}) QVERIFY(!store->Add(textItem(t)));
    const auto idOf = [&](const QString& text) {
      for (const ItemPtr& item : store->Search({}))
        if (item->Text == text) return item->ID;
      return QString();
    };
    changes = 0;
    QVERIFY(store->Pin(idOf("b")));
    QVERIFY(store->Pin(idOf("d")));
    QCOMPARE(texts(store->Search({})), QStringList({"d", "b", "c", "a"}));
    QVERIFY(store->Get(idOf("d"))->Pinned);
    QVERIFY(!store->Pin(idOf("d")));        // already pinned
    QVERIFY(!store->Unpin(idOf("c")));      // not pinned
    QVERIFY(!store->Pin(QStringLiteral("nope")));
    QCOMPARE(changes, 2);
    // Search covers both lists, pins first.
    QVERIFY(!store->Add(textItem("bb")));
    QCOMPARE(texts(store->Search(QStringLiteral("b"))), QStringList({"b", "bb"}));
    QCOMPARE(store->Len(), 5);
    QVERIFY(store->Unpin(idOf("b")));
    QCOMPARE(texts(store->Search({})), QStringList({"d", "b", "bb", "c", "a"}));
    QVERIFY(!store->Get(idOf("b"))->Pinned);
    store->Close();
    QCOMPARE(texts(decodeFile("pinned.json")), QStringList({"d"}));
    QCOMPARE(texts(decodeFile("items.json")), QStringList({"b", "bb", "c", "a"}));
  }

  // Copying or pasting a pinned item keeps its place among the pins and renews its time.
  void usedPinKeepsItsPlace() {
    StorePtr store = open(m_dir->path());
    const Item a = textItem("a"), b = textItem("b");
    QVERIFY(!store->Add(a));
    QVERIFY(!store->Add(b));
    QVERIFY(store->Pin(a.ID));
    QVERIFY(store->Pin(b.ID));
    QVERIFY(!store->Add(textItem("c")));
    Item again = textItem("a", QStringLiteral("Editor"));
    again.Created = a.Created + hours(2);
    QVERIFY(!store->Add(again));
    QCOMPARE(texts(store->Search({})), QStringList({"b", "a", "c"}));
    const ItemPtr stored = store->Get(a.ID);
    QVERIFY(stored->Pinned);
    QVERIFY(stored->Created == again.Created);
    QCOMPARE(stored->Source.Name, QStringLiteral("Editor"));
    store->setClock([&] { return a.Created + hours(5); });
    store->Touch(a.ID);
    QCOMPARE(texts(store->Search({})), QStringList({"b", "a", "c"}));
    QVERIFY(store->Get(a.ID)->Created == a.Created + hours(5));
  }

  // Neither the limit, nor the expiry, nor a clear removes a pinned item; a clear writes
  // null into "items.json" and leaves "pinned.json" and the pins' icons alone.
  void limitExpiryAndClearKeepPins() {
    StorePtr store = open(m_dir->path());
    Item old = textItem("old");
    old.Created = Timestamp::now().plusSeconds(-30 * 86400);
    old.Source = {QStringLiteral("App"), QStringLiteral("app"), {}, QStringLiteral("0123456789abcdef.png"), {}};
    touchFile(store->iconPath(old.Source.Icon));
    QVERIFY(!store->Add(old));
    QVERIFY(store->Pin(old.ID));
    for (int i = 0; i < 12; ++i) QVERIFY(!store->Add(textItem(QString::number(i))));
    store->SetLimit(10);
    QCOMPARE(store->Len(), 11);
    QVERIFY(store->Get(old.ID));
    store->SetExpireDays(1);
    QVERIFY(store->Get(old.ID));
    store->Clear();
    QCOMPARE(texts(store->Search({})), QStringList({"old"}));
    QCOMPARE(readAll(path("items.json")), QByteArray("null"));
    QCOMPARE(texts(decodeFile("pinned.json")), QStringList({"old"}));
    QVERIFY(QFile::exists(store->iconPath(old.Source.Icon)));
  }

  // "pinned.json" holds the same item objects, compact, owner-only; reopened, the pins
  // come back pinned and in order.
  void pinnedFileAndReopen() {
    Item a = textItem("a"), b = textItem("b"), c = textItem("c");
    {
      StorePtr store = open(m_dir->path());
      for (const Item& i : {a, b, c}) QVERIFY(!store->Add(i));
      QVERIFY(store->Pin(a.ID));
      QVERIFY(store->Pin(c.ID));
      store->Close();
    }
    const QByteArray bytes = readAll(path("pinned.json"));
    QVERIFY(bytes.startsWith("[{\"id\":\"" + c.ID.toUtf8() + "\",\"kind\":\"text\",\"text\":\"c\",\"hash\":"));
    QVERIFY(!bytes.contains('\n') && !bytes.contains(' '));
    QCOMPARE(bytes, itemsjson::encode(decodeFile("pinned.json")));
#ifndef _WIN32
    QCOMPARE(QFileInfo(path("pinned.json")).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
#endif
    QVERIFY(!QFile::exists(path("pinned.json.tmp")));
    StorePtr store = open(m_dir->path());
    QCOMPARE(texts(store->Search({})), QStringList({"c", "a", "b"}));
    QVERIFY(store->Get(c.ID)->Pinned);
    QVERIFY(!store->Get(b.ID)->Pinned);
    QVERIFY(store->Unpin(c.ID));
  }

  // An image's files follow it into "pinned" and back; the old copies go once saved.
  void imageFilesFollowThePin() {
    const QByteArray png = testpng::make(4, 4);
    StorePtr store = open(m_dir->path());
    Item image = imageItem(png);
    QVERIFY(!store->Add(image, png));
    QVERIFY(store->Pin(image.ID));
    const ItemPtr pinned = store->Get(image.ID);
    QCOMPARE(readAll(store->imagePath(*pinned)), png);
    QVERIFY(store->imagePath(*pinned).contains(QStringLiteral("/pinned/")));
    QVERIFY(QFile::exists(store->thumbPath(*pinned)));
    store->Close();
    QVERIFY(!QFile::exists(path("images/" + image.ID + ".png")));
    QVERIFY(!QFile::exists(path("images/" + image.ID + ".thumb.png")));
    QVERIFY(store->Unpin(image.ID));
    store->Close();
    QCOMPARE(readAll(path("images/" + image.ID + ".png")), png);
    QVERIFY(!QFile::exists(path("pinned/" + image.ID + ".png")));
    // Pinned again before the removal of the old copy runs: the files stay.
    QVERIFY(store->Pin(image.ID));
    QVERIFY(store->Unpin(image.ID));
    QVERIFY(store->Pin(image.ID));
    store->Close();
    QCOMPARE(readAll(path("pinned/" + image.ID + ".png")), png);
  }

  // The orphan sweep at opening knows both lists: a pin's files stay, strays go, and a
  // sub-folder stays.
  void orphanSweepKnowsPins() {
    const QByteArray png = testpng::make(4, 4);
    Item image = imageItem(png);
    {
      StorePtr store = open(m_dir->path());
      QVERIFY(!store->Add(image, png));
      QVERIFY(store->Pin(image.ID));
      store->Close();
    }
    touchFile(path("pinned/stray.png"));
    touchFile(path("images/" + image.ID + ".png"));  // where an older build would look
    QVERIFY(QDir().mkpath(path("pinned/keep")));
    StorePtr store = open(m_dir->path());
    QVERIFY(QFile::exists(path("pinned/" + image.ID + ".png")));
    QVERIFY(QFile::exists(path("pinned/" + image.ID + ".thumb.png")));
    QVERIFY(!QFile::exists(path("pinned/stray.png")));
    QVERIFY(!QFile::exists(path("images/" + image.ID + ".png")));
    QVERIFY(QDir(path("pinned/keep")).exists());
  }

  // A crash between the two saves of a pin leaves the item in both files: it opens pinned,
  // once, and the copies its history entry named go with the save that stops naming them
  // (a kill before it must not leave "items.json" naming a missing file).
  void crashBetweenSavesKeepsThePin() {
    const QByteArray png = testpng::make(4, 4);
    Item image = imageItem(png), text = textItem("t"), other = textItem("o");
    {
      StorePtr store = open(m_dir->path());
      for (const Item& i : {text, other}) QVERIFY(!store->Add(i));
      QVERIFY(!store->Add(image, png));
      store->Close();
    }
    const QByteArray history = readAll(path("items.json"));
    {
      StorePtr store = open(m_dir->path());
      QVERIFY(store->Pin(text.ID));
      QVERIFY(store->Pin(image.ID));
      store->Close();
    }
    // As if killed after "pinned.json" and before "items.json" (and the removals).
    touchFile(path("items.json"), history);
    touchFile(path("images/" + image.ID + ".png"), png);
    StorePtr store = open(m_dir->path());
    QCOMPARE(texts(store->Search({})), QStringList({"", "t", "o"}));
    QCOMPARE(store->Len(), 3);
    QVERIFY(store->Get(text.ID)->Pinned);
    QVERIFY(store->Get(image.ID)->Pinned);
    QVERIFY(readAll(path("items.json")) != history || QFile::exists(path("images/" + image.ID + ".png")));
    store->Close();
    QVERIFY(readAll(path("items.json")) != history);
    QVERIFY(!QFile::exists(path("images/" + image.ID + ".png")));
    QCOMPARE(readAll(path("pinned/" + image.ID + ".png")), png);
  }

  // A damaged "pinned.json" is kept aside with the files it names; the history opens.
  void damagedPinnedFileIsKept() {
    {
      StorePtr store = open(m_dir->path());
      QVERIFY(!store->Add(textItem("h")));
      store->Close();
    }
    const QByteArray damaged = "[{\"id\":\"20260304T081502-3fa94c0b12de\",\"kind\":";
    touchFile(path("pinned.json"), damaged);
    touchFile(path("pinned/20260304T081502-3fa94c0b12de.png"));
    touchFile(path("pinned/stray.png"));
    LogCapture log;
    StorePtr store = open(m_dir->path());
    QCOMPARE(texts(store->Search({})), QStringList({"h"}));
    QVERIFY(log.text().contains(QStringLiteral("vellumbox: pinned items unreadable")));
    QCOMPARE(readAll(path("pinned.json.damaged")), damaged);
    QVERIFY(!QFile::exists(path("pinned.json")));
    QVERIFY(QFile::exists(path("pinned/20260304T081502-3fa94c0b12de.png")));
    QVERIFY(!QFile::exists(path("pinned/stray.png")));
  }

  // A secret is never written to the data folder; pinned, it is saved like any pin.
  void secretsStayInMemory() {
    StorePtr store = open(m_dir->path());
    QVERIFY(!store->Add(textItem("plain")));
    QVERIFY(!store->Add(secretItem(kToken)));
    QVERIFY(!store->Add(textItem("after")));
    store->Close();
    QCOMPARE(texts(store->Search({})), QStringList({"after", kToken, "plain"}));
    QCOMPARE(texts(decodeFile("items.json")), QStringList({"after", "plain"}));
    const QByteArray needle = kToken.toUtf8().mid(4, 20);
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
      const QString file = it.next();
      ++files;
      QVERIFY2(!readAll(file).contains(needle), qPrintable(file));
    }
    QVERIFY(files >= 1);
    // Pinned, it is kept and saved, and found to be a secret again when read back.
    const QString id = store->Search(QStringLiteral("ghp"))[0]->ID;
    QVERIFY(store->Pin(id));
    store->Close();
    QVERIFY(readAll(path("pinned.json")).contains(kToken.toUtf8()));
    store.reset();
    store = open(m_dir->path());
    QCOMPARE(store->Get(id)->Secret, QStringLiteral("github"));
  }

  // An unpinned secret goes once its lifetime has passed since it was last copied or
  // used, to the nanosecond; a lifetime of 0 keeps it until quit; a pin keeps it.
  void secretsAreForgotten() {
    StorePtr store = open(m_dir->path());
    Timestamp now = Timestamp::now();
    store->setClock([&] { return now; });
    Item secret = secretItem(kToken), pinnedSecret = secretItem(QStringLiteral("other") + kToken);
    secret.Created = pinnedSecret.Created = now;
    QVERIFY(!store->Add(secret));
    QVERIFY(!store->Add(pinnedSecret));
    QVERIFY(store->Pin(pinnedSecret.ID));
    QVERIFY(!store->Add(textItem("plain")));
    QVERIFY(store->NextForget() == now.plusSeconds(600));  // the default, 10 minutes
    int changes = 0;
    store->OnChange([&] { ++changes; });
    now = now.plusSeconds(599);
    store->Prune();
    QVERIFY(store->Get(secret.ID));
    QCOMPARE(changes, 0);
    now = now.plusSeconds(1);
    store->Prune();
    QVERIFY(!store->Get(secret.ID));
    QVERIFY(store->Get(pinnedSecret.ID));
    QCOMPARE(changes, 1);
    QVERIFY(!store->NextForget());
    // Never: kept however old; a shorter lifetime applies at once.
    secret.Created = now;
    QVERIFY(!store->Add(secret));
    store->SetSecretLifetime(0);
    now = now.plusSeconds(86400);
    store->Prune();
    QVERIFY(store->Get(secret.ID));
    QVERIFY(!store->NextForget());
    store->SetSecretLifetime(60);
    QVERIFY(!store->Get(secret.ID));
    QVERIFY(store->Get(pinnedSecret.ID));
  }

  // A secret that comes into a history found to hold none is forgotten on time all the same,
  // whichever way it comes.
  void secretComingBackIsForgotten_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("copied") << "add";
    QTest::newRow("copied again, a secret now") << "again";
    QTest::newRow("put back after a deletion") << "restore";
    QTest::newRow("unpinned") << "unpin";
  }
  void secretComingBackIsForgotten() {
    QFETCH(QString, way);
    StorePtr store = open(m_dir->path());
    Timestamp now = Timestamp::now();
    store->setClock([&] { return now; });
    Item secret = secretItem(kToken);
    secret.Created = now;
    if (way == u"restore" || way == u"unpin") QVERIFY(!store->Add(secret));
    if (way == u"unpin") QVERIFY(store->Pin(secret.ID));
    ItemPtr taken = way == u"restore" ? store->Take(secret.ID) : nullptr;
    Item plain = textItem(way == u"again" ? kToken : QStringLiteral("plain"));
    plain.Created = now;
    QVERIFY(!store->Add(plain));
    store->Prune();
    QVERIFY(!store->NextForget());
    if (way == u"add" || way == u"again") QVERIFY(!store->Add(secret));
    if (way == u"restore") QCOMPARE(store->Restore({taken}).size(), 1);
    if (way == u"unpin") QVERIFY(store->Unpin(secret.ID));
    QVERIFY(store->NextForget() == now.plusSeconds(600));
    now = now.plusSeconds(600);
    store->Prune();
    QVERIFY(store->Search(QStringLiteral("ghp")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestStorePins)
#include "test_storepins.moc"
