// Names and icons of executables from desktop entries, on real folders and files.

#include "system/system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test writes desktop entries into a temporary folder that the XDG variables and PATH point
// to, then asks sys:: for the name and icon by the executable's path.
class TestDesktopEntry : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  QString path(const QString& rel) const { return m_dir.path() + u'/' + rel; }

  // Creates missing folders and replaces an existing file. A failed QVERIFY leaves only this
  // helper: the test is marked as failed, but its caller runs on.
  void write(const QString& rel, const QByteArray& text) {
    const QString p = path(rel);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

  // The owner's execute bit makes the script a program that a search of PATH can accept.
  void executable(const QString& rel) {
    write(rel, "#!/bin/sh\n");
    QVERIFY(QFile::setPermissions(path(rel), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  static QByteArray entry(const QByteArray& body) { return "[Desktop Entry]\nType=Application\n" + body; }

  // An empty string means that no entry matched.
  static QString nameOf(const QString& exe) {
    return QString::fromStdString(sys::fileDescription(exe.toStdString()));
  }
  static QString iconOf(const QString& exe) {
    return QString::fromStdString(sys::desktopIconName(exe.toStdString()));
  }

private slots:
  // A fresh layout per case: user entries in home/, system ones in sys1/ then sys2/.
  void init() {
    // This removes the temporary folder itself as well, so it has to be made again before anything
    // is written.
    QVERIFY(QDir(m_dir.path()).removeRecursively());
    QVERIFY(QDir().mkpath(m_dir.path()));
    executable(QStringLiteral("real/editor-bin"));
    executable(QStringLiteral("bin/viewer"));
    // Entries name the link bin/editor while the tests ask for its target, so a match needs the
    // link resolved. The viewer is written first because link() does not create bin/.
    QVERIFY(QFile::link(path(QStringLiteral("real/editor-bin")), path(QStringLiteral("bin/editor"))));
    qputenv("XDG_DATA_HOME", path(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", (path(QStringLiteral("sys1")) + u':' + path(QStringLiteral("sys2"))).toUtf8());
    // PATH starts with a folder that does not exist, which the search has to pass over.
    qputenv("PATH", (path(QStringLiteral("nothing")) + u':' + path(QStringLiteral("bin"))).toUtf8());
  }

  void matchesExecutable_data() {
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    QTest::newRow("bare name on PATH through a link")
        << entry("Name=Editor\nExec=editor %F\nIcon=accessories-text-editor\n") << "Editor"
        << "accessories-text-editor";
    // matchesExecutable() puts the temporary bin folder in place of @BIN@.
    QTest::newRow("quoted path with arguments")
        << entry("Name=Editor\nExec=\"" + QByteArray("@BIN@/editor") + "\" --new-window %U\n") << "Editor"
        << "";
    // The program is the fourth word here: `env` and both assignments come before it.
    QTest::newRow("env prefix") << entry("Name=Editor\nExec=env LANG=C GDK_SCALE=2 editor\n") << "Editor"
                                << "";
    // Exec alone would name `sh`; the match comes from TryExec.
    QTest::newRow("TryExec when Exec is a wrapper")
        << entry("Name=Editor\nTryExec=editor\nExec=sh -c 'editor'\n") << "Editor"
        << "";
    // The file holds `\s`, the format's escape for a blank. Blanks around the key and the value do
    // not count, but the escaped one stays.
    QTest::newRow("escapes and blanks trimmed")
        << entry("Name =  Text\\sEditor  \nExec = editor\n") << "Text Editor"
        << "";
    // The translated key comes first, so taking whichever Name appears first would fail.
    QTest::newRow("localised name not taken")
        << entry("Name[es]=Editor de texto\nName=Editor\nExec=editor\n") << "Editor"
        << "";
    QTest::newRow("another program") << entry("Name=Viewer\nExec=viewer\n") << ""
                                     << "";
    QTest::newRow("not an application")
        << QByteArray("[Desktop Entry]\nType=Link\nName=Editor\nExec=editor\n") << ""
        << "";
    QTest::newRow("hidden entry") << entry("Name=Editor\nExec=editor\nHidden=true\n") << ""
                                  << "";
    // Only the action's Exec names the editor; the main group starts the viewer, so the entry does
    // not match.
    QTest::newRow("keys of another group")
        << QByteArray(
               "[Desktop Entry]\nType=Application\nName=Editor\nExec=viewer\n"
               "[Desktop Action New]\nName=New\nExec=editor --new\n")
        << ""
        << "";
    QTest::newRow("missing program") << entry("Name=Editor\nExec=no-such-editor\n") << ""
                                     << "";
  }

  void matchesExecutable() {
    QFETCH(QByteArray, desktop);
    QFETCH(QString, name);
    QFETCH(QString, icon);
    desktop.replace("@BIN@", path(QStringLiteral("bin")).toUtf8());
    write(QStringLiteral("home/applications/editor.desktop"), desktop);
    // Asks by the real file, as no entry names it directly.
    QCOMPARE(nameOf(path(QStringLiteral("real/editor-bin"))), name);
    QCOMPARE(iconOf(path(QStringLiteral("real/editor-bin"))), icon);
  }

  // The user's entry hides a system one of the same id; earlier folders win; a shown
  // entry beats a NoDisplay helper; sub-folders count, their id joined with '-'.
  void precedence() {
    write(QStringLiteral("sys2/applications/editor.desktop"), entry("Name=System Editor\nExec=editor\n"));
    write(QStringLiteral("home/applications/editor.desktop"), entry("Name=Mine\nExec=editor\nHidden=true\n"));
    write(QStringLiteral("sys1/applications/other.desktop"),
          entry("Name=Helper\nExec=editor\nNoDisplay=true\n"));
    // The hidden "Mine" shares the id editor.desktop with "System Editor" and takes it out too.
    // That leaves the NoDisplay entry, which still serves when no shown one matches.
    QCOMPARE(nameOf(path(QStringLiteral("real/editor-bin"))), QStringLiteral("Helper"));

    write(QStringLiteral("sys2/applications/suite/viewer.desktop"),
          entry("Name=Suite Viewer\nExec=viewer\n"));
    write(QStringLiteral("sys1/applications/suite-viewer.desktop"),
          entry("Name=Masked\nExec=viewer\nHidden=true\n"));
    write(QStringLiteral("sys2/applications/zviewer.desktop"), entry("Name=Z Viewer\nExec=viewer\n"));
    // suite/viewer.desktop has the id suite-viewer.desktop, so the hidden entry in the earlier
    // sys1 masks it, and "Z Viewer" is what remains.
    QCOMPARE(nameOf(path(QStringLiteral("bin/viewer"))), QStringLiteral("Z Viewer"));
  }

  // Entries installed while the program runs are found at the next copy.
  void newEntriesAreSeen() {
    // Asking before the entry exists matters: a remembered miss would make the next lookup fail.
    QCOMPARE(nameOf(path(QStringLiteral("bin/viewer"))), QString());
    write(QStringLiteral("sys2/applications/viewer.desktop"),
          entry("Name=Viewer\nExec=viewer\nIcon=/x/viewer.png\n"));
    QCOMPARE(nameOf(path(QStringLiteral("bin/viewer"))), QStringLiteral("Viewer"));
    // An icon given as an absolute path comes back unchanged.
    QCOMPARE(iconOf(path(QStringLiteral("bin/viewer"))), QStringLiteral("/x/viewer.png"));
    QVERIFY(QFile::remove(path(QStringLiteral("sys2/applications/viewer.desktop"))));
    // The reverse case: a remembered hit would still give "Viewer" after the file is gone.
    QCOMPARE(nameOf(path(QStringLiteral("bin/viewer"))), QString());
  }
};

// No Qt application object is created, so the lookups have to work without one.
QTEST_APPLESS_MAIN(TestDesktopEntry)
#include "test_desktopentry_x11.moc"
