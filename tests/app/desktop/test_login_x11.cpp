// Open at login on freedesktop desktops: the autostart entry in a temporary
// XDG_CONFIG_HOME, written and read through the seam.

#include "system/system.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

int mode(const QString& path) {
  struct stat st {};
  return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

class TestLoginX11 : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  QString entry() const { return m_dir->filePath(QStringLiteral("config/autostart/vellumbox.desktop")); }

  // Writes a program that exists, under a name that needs the Exec quoting.
  QString program(const QString& name) {
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  void writeEntry(const QByteArray& content) {
    QDir().mkpath(QFileInfo(entry()).path());
    QFile f(entry());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }

private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toUtf8());
  }

  // On writes an owner-only entry in owner-only folders that reads back as on for this
  // executable only, whatever characters its path holds; off removes it.
  void roundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "vellumbox";
    QTest::newRow("space") << "my apps/vellumbox";
    QTest::newRow("quote, dollar, backtick") << "a\"b$c`d";
    QTest::newRow("backslash") << "back\\slash";
    QTest::newRow("percent") << "100% sure";
  }
  void roundTrip() {
    QFETCH(QString, name);
    QDir().mkpath(QFileInfo(m_dir->filePath(name)).path());
    const std::string exe = program(name).toStdString();
    const std::string other = program(QStringLiteral("other")).toStdString();
    QVERIFY(!sys::openAtLogin("vellumbox", exe));

    QCOMPARE(sys::setOpenAtLogin("vellumbox", exe, true), std::string());
    QVERIFY(sys::openAtLogin("vellumbox", exe));
    QVERIFY(!sys::openAtLogin("vellumbox", other));
    QCOMPARE(mode(entry()), 0600);
    QCOMPARE(mode(QFileInfo(entry()).path()), 0700);
    QCOMPARE(mode(m_dir->filePath(QStringLiteral("config"))), 0700);
    QCOMPARE(QDir(QFileInfo(entry()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"vellumbox.desktop"});
    QFile f(entry());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\" --opened-at-login\n"));

    QCOMPARE(sys::setOpenAtLogin("vellumbox", exe, false), std::string());
    QVERIFY(!QFile::exists(entry()));
    QVERIFY(!sys::openAtLogin("vellumbox", exe));
    QCOMPARE(sys::setOpenAtLogin("vellumbox", exe, false), std::string());  // already off
  }

  // An entry the session would not start, or one that starts something else, reads off.
  void stateOfAnEntry_data() {
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("on");
    QTest::newRow("ours") << QByteArray("Exec=EXE --opened-at-login\n") << true;
    QTest::newRow("without the flag") << QByteArray("Exec=EXE\n") << true;
    QTest::newRow("hidden") << QByteArray("Exec=EXE\nHidden=true\n") << false;
    QTest::newRow("turned off in GNOME")
        << QByteArray("Exec=EXE\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("another program") << QByteArray("Exec=/bin/true\n") << false;
    QTest::newRow("no Exec") << QByteArray("Name=Vellumbox\n") << false;
  }
  void stateOfAnEntry() {
    QFETCH(QByteArray, keys);
    QFETCH(bool, on);
    const QString exe = program(QStringLiteral("vellumbox"));
    writeEntry("[Desktop Entry]\nType=Application\n" + keys.replace("EXE", exe.toUtf8()));
    QCOMPARE(sys::openAtLogin("vellumbox", exe.toStdString()), on);
  }

  // Turning it on again replaces an entry the user hid.
  void onReplacesHiddenEntry() {
    const QString exe = program(QStringLiteral("vellumbox"));
    writeEntry("[Desktop Entry]\nExec=" + exe.toUtf8() + "\nHidden=true\n");
    QCOMPARE(sys::setOpenAtLogin("vellumbox", exe.toStdString(), true), std::string());
    QVERIFY(sys::openAtLogin("vellumbox", exe.toStdString()));
  }
};

QTEST_GUILESS_MAIN(TestLoginX11)
#include "test_login_x11.moc"
