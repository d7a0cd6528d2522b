// The excluded applications: the rule that says whether a copy's application is one of
// them, and adding and removing entries without touching the list others hold.

#include "core/excludedapps.h"

#include <QTest>

// Makes the structs known to Qt's metatype system, which the table columns and QFETCH rely on,
// also for QList<ExcludedApp>. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(ExcludedApp)
Q_DECLARE_METATYPE(SourceApp)

class TestExcludedApps : public QObject {
  Q_OBJECT

private slots:
  void sameApp_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::addColumn<ExcludedApp>("entry");
    QTest::addColumn<bool>("same");
    const ExcludedApp notes{QStringLiteral("Notes"), QStringLiteral("notes"), QStringLiteral("/bin/notes")};
    // One matching field is enough: here the paths differ, in the next row the IDs do.
    QTest::newRow("same ID") << "notes"
                             << "/other" << notes << true;
    QTest::newRow("same path, other ID") << "other"
                                         << "/bin/notes" << notes << true;
    QTest::newRow("ID letter case") << "Notes"
                                    << "" << notes << false;
    // The entry has only a name, and a name never identifies an application, so there is nothing
    // to match by.
    QTest::newRow("neither") << ""
                             << "" << ExcludedApp{QStringLiteral("Notes"), {}, {}} << false;
    // Two empty IDs do not count as equal. Otherwise all applications known only by path would
    // match each other.
    QTest::newRow("empty ID against an empty ID")
        << ""
        << "/bin/a" << ExcludedApp{{}, {}, QStringLiteral("/bin/b")} << false;
  }

  void sameApp() {
    QFETCH(QString, id);
    QFETCH(QString, path);
    QFETCH(ExcludedApp, entry);
    QFETCH(bool, same);
    // The leading :: reaches the function under test; without it the name would mean this slot.
    QCOMPARE(::sameApp(id, path, entry), same);
  }

  void addExcludedApp_data() {
    QTest::addColumn<QList<ExcludedApp>>("list");
    QTest::addColumn<SourceApp>("app");
    QTest::addColumn<QList<ExcludedApp>>("expected");
    const ExcludedApp notes{QStringLiteral("Notes"), QStringLiteral("notes"), QStringLiteral("/bin/notes")};
    const SourceApp keys{QStringLiteral("Keys"), QStringLiteral("keys"), QStringLiteral("/bin/keys"),
                         QStringLiteral("keys.png"), QStringLiteral("#123456")};
    const ExcludedApp keysEntry{QStringLiteral("Keys"), QStringLiteral("keys"), QStringLiteral("/bin/keys")};

    // An entry keeps the name, ID and path of the application; the last two fields of SourceApp
    // are dropped.
    QTest::newRow("appended without icon and colour")
        << QList<ExcludedApp>{notes} << keys << QList<ExcludedApp>{notes, keysEntry};
    // The ID alone marks this as a repeat, though the path is empty and the name is new. The list
    // stays as it was, so the entry is not renamed either.
    QTest::newRow("same ID again: first name kept")
        << QList<ExcludedApp>{notes}
        << SourceApp{QStringLiteral("Notes 2"), QStringLiteral("notes"), {}, {}, {}}
        << QList<ExcludedApp>{notes};
    QTest::newRow("same path, other ID")
        << QList<ExcludedApp>{notes}
        << SourceApp{{}, QStringLiteral("x"), QStringLiteral("/bin/notes"), {}, {}}
        << QList<ExcludedApp>{notes};
    // An empty ID is no obstacle as long as there is a path, and the new entry keeps that ID
    // empty.
    QTest::newRow("path only") << QList<ExcludedApp>{notes}
                               << SourceApp{QStringLiteral("Tool"), {}, QStringLiteral("/bin/tool"), {}, {}}
                               << QList<ExcludedApp>{
                                      notes, {QStringLiteral("Tool"), {}, QStringLiteral("/bin/tool")}};
    // With only a name, later copies could not be matched to the entry, so nothing is added.
    QTest::newRow("neither ID nor path")
        << QList<ExcludedApp>{notes} << SourceApp{QStringLiteral("Notes"), {}, {}, {}, {}}
        << QList<ExcludedApp>{notes};
  }

  void addExcludedApp() {
    QFETCH(QList<ExcludedApp>, list);
    QFETCH(SourceApp, app);
    QFETCH(QList<ExcludedApp>, expected);
    // Taken before the call, so that the last check shows whether the caller's list was changed in
    // place.
    const QList<ExcludedApp> before = list;
    QCOMPARE(::addExcludedApp(list, app), expected);
    QCOMPARE(list, before);
  }

  void removeExcludedApp_data() {
    QTest::addColumn<ExcludedApp>("entry");
    QTest::addColumn<QList<ExcludedApp>>("expected");
    // These three entries are built again in removeExcludedApp() below, and the two sets must stay
    // alike or the expected lists no longer fit.
    const ExcludedApp a{QStringLiteral("Notes"), QStringLiteral("notes"), QStringLiteral("/bin/notes")};
    const ExcludedApp renamed{QStringLiteral("Notes 2"), QStringLiteral("notes"),
                              QStringLiteral("/bin/notes")};
    const ExcludedApp b{{}, {}, QStringLiteral("/bin/keys")};
    // Removal compares the whole entry, unlike sameApp: a stands first and third in the list and
    // goes both times, while renamed stays although its ID and path are the same.
    QTest::newRow("every identical entry, not one differing in name only")
        << a << QList<ExcludedApp>{renamed, b};
    QTest::newRow("path-only entry") << b << QList<ExcludedApp>{a, renamed, a};
    // Removing an entry that is not in the list gives back all four, in the same order and with
    // the duplicate.
    QTest::newRow("no longer held") << ExcludedApp{QStringLiteral("Gone"), QStringLiteral("gone"), {}}
                                    << QList<ExcludedApp>{a, renamed, a, b};
  }

  void removeExcludedApp() {
    QFETCH(ExcludedApp, entry);
    QFETCH(QList<ExcludedApp>, expected);
    const ExcludedApp a{QStringLiteral("Notes"), QStringLiteral("notes"), QStringLiteral("/bin/notes")};
    const ExcludedApp renamed{QStringLiteral("Notes 2"), QStringLiteral("notes"),
                              QStringLiteral("/bin/notes")};
    const ExcludedApp b{{}, {}, QStringLiteral("/bin/keys")};
    const QList<ExcludedApp> list{a, renamed, a, b};
    QCOMPARE(::removeExcludedApp(list, entry), expected);
    // The extra parentheses are needed: the preprocessor would take the commas inside the braces
    // as separators between macro arguments.
    QCOMPARE(list, (QList<ExcludedApp>{a, renamed, a, b}));
  }

  void excludedKeySeparatesFields() {
    const ExcludedApp app{QStringLiteral("Notes"), QStringLiteral("notes"), QStringLiteral("/bin/notes")};
    QCOMPARE(excludedKey(app), QStringLiteral("notes") + QChar(0) + QStringLiteral("/bin/notes") + QChar(0) +
                                   QStringLiteral("Notes"));
    // The fields are name, ID, path, so this sets an ID "a" against a path "a". Without the zero
    // characters between the fields both keys would be just "a".
    QVERIFY(excludedKey({{}, QStringLiteral("a"), {}}) != excludedKey({{}, {}, QStringLiteral("a")}));
  }
};

QTEST_GUILESS_MAIN(TestExcludedApps)
#include "test_excludedapps.moc"
