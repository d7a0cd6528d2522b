// The merge of every device's events into one history.

#include "sync/merge.h"
#include "synctest.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace synctest;

namespace {

// The history as texts, newest first, pinned ones marked with "*" before the others.
QString texts(const SyncHistory& h) {
  // Order matters as much as content: x pinned and y plain gives "*x y", so one string comparison
  // checks pins, places and missing items.
  QStringList out;
  for (const SyncItem& i : h.pinned) out += QLatin1Char('*') + i.text;
  for (const SyncItem& i : h.items) out += i.text;
  return out.join(QLatin1Char(' '));
}

const QStringList kDevices{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// One device's random history of a few contents, stamped as a device stamps: after the
// newest stamp it has seen, which it learns from the others now and then.
QList<SyncEvent> randomRun(QRandomGenerator& rng, int count) {
  QList<SyncEvent> out;
  QHash<QString, Timestamp> clock;  // per device
  QHash<QString, Timestamp> seen;
  // The clocks start up to 99 seconds apart, so the devices disagree about the time from the first
  // event on.
  for (const QString& d : kDevices) clock[d] = at(rng.bounded(100)), seen[d] = at(0);
  for (int i = 0; i < count; ++i) {
    const QString d = kDevices[rng.bounded(3)];
    // Each event moves its device's clock on by 1 to 29 seconds; the other clocks stand still.
    clock[d] = clock[d].plusSeconds(rng.bounded(1, 30));
    // One time in five the device learns the stamp of some event already made; with none made yet
    // it keeps what it has.
    if (rng.bounded(5) == 0) seen[d] = out.isEmpty() ? seen[d] : out[rng.bounded(out.size())].at;
    const Timestamp t = nextStamp(clock[d], seen[d]);
    seen[d] = t;
    // Only six contents, t0 to t5, so that devices keep adding, deleting and pinning the same
    // ones.
    const QString text = QStringLiteral("t%1").arg(rng.bounded(6));
    // The roll makes 40% adds, 20% uses, 15% deletes, 5% clears, 10% pins and 10% unpins.
    const int roll = rng.bounded(100);
    SyncEvent e;
    e.device = d;
    e.at = t;
    e.hash = hashFor(text);
    if (roll < 40) {
      // Only an add carries the content itself; the other operations on one content name it by
      // hash alone.
      e.op = SyncEvent::Op::Add, e.kind = QStringLiteral("text"), e.text = text;
      e.source.Name = QStringLiteral("app of ") + d;
    } else if (roll < 60) {
      e.op = SyncEvent::Op::Use;
    } else if (roll < 75) {
      // The reach ends 0 to 59 seconds before the delete's own stamp, so some recent uses fall
      // outside it and must survive.
      e.op = SyncEvent::Op::Delete, e.upTo = t.plusSeconds(-rng.bounded(60));
    } else if (roll < 80) {
      // A clear concerns no single content, so it carries no hash, only how far it reaches.
      e.op = SyncEvent::Op::Clear, e.hash.clear(), e.upTo = t.plusSeconds(-rng.bounded(200));
    } else if (roll < 90) {
      e.op = SyncEvent::Op::Pin;
    } else {
      e.op = SyncEvent::Op::Unpin;
    }
    out += e;
  }
  return out;
}

// The events shuffled, about a third of them twice.
QList<SyncEvent> delivered(QRandomGenerator& rng, QList<SyncEvent> events) {
  // The size is taken before anything is appended: the loop ends, and repeats are picked from the
  // original events only. One event may be picked more than once.
  const qsizetype n = events.size();
  for (qsizetype i = 0; i < n; ++i)
    if (rng.bounded(3) == 0) events += events[rng.bounded(n)];
  std::shuffle(events.begin(), events.end(), rng);
  return events;
}

}  // namespace

// A random test checks that merging depends neither on order nor on repeats; the tables and single
// cases then pin down what the merged history has to be. Qt Test runs a slot once per row of the
// slot with the same name and "_data".
class TestMerge : public QObject {
  Q_OBJECT
private slots:
  void convergesWhateverTheOrder() {
    // The seeds are fixed, so the seed in a failure message is enough to make the same run again.
    for (quint32 seed = 1; seed <= 200; ++seed) {
      QRandomGenerator rng(seed);
      const QList<SyncEvent> all = randomRun(rng, int(rng.bounded(5, 60)));
      // The limit is 0, meaning none, or 4, which is below the six possible contents and so can
      // cut. Expiry stays off, so the time is left empty.
      const MergeLimits limits{qint64(rng.bounded(2)) * 4, 0, {}};
      // The reference is the merge of the events in the order they were made, each once.
      const SyncHistory expected = mergeHistory({}, QStringLiteral("a"), all, limits);
      for (int round = 0; round < 4; ++round) {
        const SyncHistory got = mergeHistory({}, QStringLiteral("a"), delivered(rng, all), limits);
        if (!(got == expected))
          QFAIL(qPrintable(QStringLiteral("seed %1: %2 vs %3").arg(seed).arg(texts(got), texts(expected))));
      }
      // A device's compacted log stands for its whole log.
      for (const QString& d : kDevices) {
        // One device at a time is compacted, with the others' events left whole. compactEvents
        // also gets all events, since what a device may drop is judged against everyone's.
        QList<SyncEvent> own, others;
        for (const SyncEvent& e : all) (e.device == d ? own : others) += e;
        const SyncHistory compacted =
            mergeHistory({}, QStringLiteral("a"), others + compactEvents(own, all), limits);
        if (!(compacted == expected))
          QFAIL(qPrintable(QStringLiteral("seed %1, %2 compacted: %3 vs %4")
                               .arg(seed)
                               .arg(d, texts(compacted), texts(expected))));
      }
    }
  }

  void rules_data() {
    // An event reads as device, operation, content and time; a delete or clear ends with a second
    // time, its reach, and a clear names no content. The history column is in the form texts()
    // gives.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("expireDays");
    QTest::addColumn<QString>("history");
    using L = QStringList;
    // c's use at 30 lifts x above y at 20, though c itself added nothing.
    QTest::newRow("newest use on any device decides the place")
        << L{"a add x 10", "b add y 20", "c use x 30"} << 0LL << 0LL << "x y";
    // x takes the later of its two times, 15, and so stands before y at 12.
    QTest::newRow("a copy on two devices is one item")
        << L{"a add x 10", "b add x 15", "a add y 12"} << 0LL << 0LL << "x y";
    // The reach includes its own time: x, used at 10, goes with a reach of 10.
    QTest::newRow("delete removes what was used before it")
        << L{"a add x 10", "a add y 11", "b delete x 20 10"} << 0LL << 0LL << "y";
    // The use at 12 is older than the delete's stamp of 20 but past its reach of 10, and the reach
    // decides.
    QTest::newRow("a use after the delete's reach keeps it")
        << L{"a add x 10", "b delete x 20 10", "c use x 12"} << 0LL << 0LL << "x";
    QTest::newRow("a copy after a delete brings it back")
        << L{"a add x 10", "b delete x 20 10", "a add x 30"} << 0LL << 0LL << "x";
    // The reach of 20 takes x and y; z at 30 stays, although the clear itself is stamped 40.
    QTest::newRow("clear removes all used up to it")
        << L{"a add x 10", "b add y 20", "c add z 30", "a clear 40 20"} << 0LL << 0LL << "z";
    QTest::newRow("clear spares pinned items")
        << L{"a add x 10", "b pin x 11", "b add y 20", "a clear 40 30"} << 0LL << 0LL << "*x";
    QTest::newRow("unpinned later, a clear takes it")
        << L{"a add x 10", "b pin x 11", "c unpin x 12", "a clear 40 30"} << 0LL << 0LL << "";
    // The pin at 11 lies within the reach of 11, so the add at 30 brings x back unpinned.
    QTest::newRow("a pin the delete had seen is gone with it")
        << L{"a add x 10", "a pin x 11", "b delete x 20 11", "c add x 30"} << 0LL << 0LL << "x";
    QTest::newRow("pins first, latest pin first")
        << L{"a add x 10", "a add y 11", "a add z 12", "b pin y 13", "c pin x 14"} << 0LL << 0LL << "*x *y z";
    QTest::newRow("a use of content no add carries is ignored")
        << L{"a use x 10", "b pin y 11", "c add z 5"} << 0LL << 0LL << "z";
    // Of the three unpinned items the two newest stay and x goes; w is older still but is held by
    // its pin.
    QTest::newRow("limit after the merge, pins not counted")
        << L{"a add x 10", "b add y 20", "c add z 30", "a add w 5", "a pin w 6"} << 2LL << 0LL << "*w z y";
    // Were the limit applied before the delete, x would already be cut and only y would be left.
    QTest::newRow("a delete frees a place under the limit")
        << L{"a add x 10", "b add y 20", "c add z 30", "a delete z 40 30"} << 2LL << 0LL << "y x";
    // The time is at(0) and a day is 86400 seconds: x, last used 200000 seconds before, is out,
    // while y at 100 seconds stays.
    QTest::newRow("expiry after the merge")
        << L{"a add x -200000", "b add y -100", "c use x -300000"} << 0LL << 1LL << "y";
    // A tie needs a rule that does not depend on the device or the arrival order; the smaller hash
    // comes first.
    QTest::newRow("equal times: hash order")
        << L{"a add x 10", "b add y 10"} << 0LL << 0LL << (hashFor("x") < hashFor("y") ? "x y" : "y x");
  }
  void rules() {
    QFETCH(QStringList, events);
    QFETCH(qint64, limit);
    QFETCH(qint64, expireDays);
    QFETCH(QString, history);
    // The qualified name is needed because the fetched column called events hides the function.
    const SyncHistory h =
        mergeHistory({}, QStringLiteral("a"), synctest::events(events), {limit, expireDays, at(0)});
    QCOMPARE(texts(h), history);
  }

  void contentOfTheLatestAdd() {
    QList<SyncEvent> e = events({"a add x 10", "b add x 20"});
    // The two adds get different sources, so the result shows which of them supplied the content.
    e[0].source.Name = QStringLiteral("Editor");
    e[1].source.Name = QStringLiteral("Terminal");
    const SyncHistory h = mergeHistory({}, QStringLiteral("a"), e);
    QCOMPARE(h.items.size(), 1);
    QCOMPARE(h.items[0].source.Name, QStringLiteral("Terminal"));
    QCOMPARE(h.items[0].lastUse, at(20));
  }

  void localItemsTakePart() {
    Item secret;
    secret.ID = QStringLiteral("local-1");
    secret.Kind = QStringLiteral("text");
    secret.Text = QStringLiteral("s");
    secret.Hash = hashFor("s");
    // Between b's two copies at 10 and 30, so the local item has to be sorted in among them, not
    // put at an end.
    secret.Created = at(25);
    secret.Secret = QStringLiteral("github");
    const SyncHistory h = mergeHistory({std::make_shared<Item>(secret)}, QStringLiteral("a"),
                                       events({"b add x 10", "b add y 30"}));
    QCOMPARE(texts(h), QStringLiteral("y s x"));
    // The local id leads from the merged entry back to the item on this device.
    QCOMPARE(h.items[1].localId, QStringLiteral("local-1"));
    // A clear from another device reaches it as any other item.
    QCOMPARE(
        texts(mergeHistory({std::make_shared<Item>(secret)}, QStringLiteral("a"), events({"b clear 40 30"}))),
        QString());
  }

  void shareableItems_data() {
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<bool>("shareable");
    QTest::newRow("plain copy") << ""
                                << "org.editor" << true;
    QTest::newRow("detected secret") << "github"
                                     << "org.editor" << false;
    QTest::newRow("excluded application") << ""
                                          << "org.vault" << false;
  }
  void shareableItems() {
    QFETCH(QString, secret);
    QFETCH(QString, appId);
    QFETCH(bool, shareable);
    Item item;
    item.Secret = secret;
    item.Source.ID = appId;
    // The leading :: reaches the function, which the fetched bool of the same name hides.
    QCOMPARE(::shareable(item, {ExcludedApp{QStringLiteral("Vault"), QStringLiteral("org.vault"), {}}}),
             shareable);
  }

  // Device a's clock runs an hour ahead of b's.
  void clockSkew_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("history");
    using L = QStringList;
    // a saw x used at 0 and deletes it at its 3600; b, not yet seeing that, used x at 600.
    QTest::newRow("a delete never reaches a later use it had not seen")
        << L{"b add x 0", "a delete x 3601 0", "b use x 600"} << "x";
    // a's clear reaches only the newest use a had seen (x at 0), not a's own clock.
    QTest::newRow("a clear spares copies a had not seen")
        << L{"b add x 0", "b add y 1200", "a clear 3601 0"} << "y";
    // a's own copy stamped 3600 was the newest a had; b's copy at 1800, made before b saw
    // a's stamp, is within the skew and goes with the clear.
    QTest::newRow("within the skew of a's own copy, a clear reaches")
        << L{"a add z 3600", "b add w 1800", "a clear 3602 3600"} << "";
    // Once b has seen a's stamp, b stamps after it whatever b's clock says.
    QTest::newRow("after seeing a's stamp, b's copies sort after it")
        << L{"a add z 3600", "b add w 3601", "a clear 3602 3600"} << "w";
  }
  void clockSkew() {
    QFETCH(QStringList, events);
    QFETCH(QString, history);
    // Merged as device b with the default limits, so the result is what the device with the slower
    // clock would show.
    QCOMPARE(texts(mergeHistory({}, QStringLiteral("b"), synctest::events(events))), history);
  }

  void stampsAfterWhatWasSeen() {
    // b's clock says 1800, it has seen 3600: its stamp sorts after.
    const Timestamp t = nextStamp(at(1800), at(3600));
    QVERIFY(laterThan(t, at(3600)));
    // The stamp goes just past the one seen, by less than a second, so a slow clock does not push
    // times far ahead.
    QVERIFY(t.since(at(3600)) < std::chrono::seconds(1));
    // A clock already past everything seen is used as it is.
    QCOMPARE(nextStamp(at(5000), at(3600)), at(5000));
  }
};

QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
