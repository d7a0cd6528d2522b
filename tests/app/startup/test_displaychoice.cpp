// The window system the toolkit starts on, from the session's variables.

#include "app/startup/displaychoice.h"

#include <QTest>

// Runs chooseDisplay over a table: choice is called once for each row of choice_data and compares
// the returned platform and note with that row's last two columns. The session's values go in as
// plain arguments, so a row describes a whole session by itself. An empty platform is expected
// unless the row shows a Wayland session with an X display and no user setting.
class TestDisplayChoice : public QObject {
  Q_OBJECT
private slots:
  void choice_data() {
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<QByteArray>("user");
    // Kept apart from the value, because an empty user value alone cannot tell unset from set to
    // nothing.
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("note");
    const QString xclient = QStringLiteral("vellumbox: display: an X client through XWayland (QT_QPA_PLATFORM=xcb)");
    QTest::newRow("X session: as today") << QByteArray() << QByteArray(":0") << QByteArray("x11") << QByteArray()
                                         << false << QByteArray() << QString();
    QTest::newRow("X session, platform set: no note")
        << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray("offscreen") << true << QByteArray()
        << QString();
    QTest::newRow("Wayland with XWayland") << QByteArray("wayland-1") << QByteArray(":0") << QByteArray("wayland")
                                           << QByteArray() << false << QByteArray("xcb") << xclient;
    // With no Wayland display named, the session type still leads to xcb on display :1.
    QTest::newRow("session type alone counts")
        << QByteArray() << QByteArray(":1") << QByteArray("wayland") << QByteArray() << false << QByteArray("xcb")
        << xclient;
    QTest::newRow("the user's choice stays")
        << QByteArray("wayland-1") << QByteArray(":0") << QByteArray("wayland") << QByteArray("wayland") << true
        << QByteArray() << QStringLiteral("vellumbox: display: QT_QPA_PLATFORM=wayland, as set");
    QTest::newRow("set but empty is still the user's")
        << QByteArray("wayland-1") << QByteArray(":0") << QByteArray() << QByteArray() << true << QByteArray()
        << QStringLiteral("vellumbox: display: QT_QPA_PLATFORM=, as set");
    // The empty X display rules out xcb, so the platform stays empty and only the note is filled.
    QTest::newRow("no XWayland: xcb would not start")
        << QByteArray("wayland-0") << QByteArray() << QByteArray("wayland") << QByteArray() << false << QByteArray()
        << QStringLiteral("vellumbox: display: a Wayland session without XWayland; the toolkit picks its platform");
  }
  void choice() {
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, session);
    QFETCH(QByteArray, user);
    QFETCH(bool, userSet);
    // Four neighbouring arguments share one type, so a swapped pair would still compile.
    const DisplayChoice c = chooseDisplay(wayland, x11, session, user, userSet);
    QTEST(c.platform, "platform");
    QTEST(c.note, "note");
  }
};

QTEST_APPLESS_MAIN(TestDisplayChoice)
#include "test_displaychoice.moc"
