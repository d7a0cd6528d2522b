// Light and dark on Linux: the settings portal's "color-scheme" (played by a helper on a
// private session bus) read at start and followed live, the palette when the portal has
// no preference, and the toolkit's own surfaces following a dark desktop.

#include "support/privatebus.h"
#include "ui/kit/appearance.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QProcess>
#include <QStyle>
#include <QTest>
#include <QToolTip>

class TestAppearance : public QObject {
  Q_OBJECT

  QProcess* m_portal = nullptr;

  bool startPortal(int scheme) {
    m_portal = new QProcess(this);
    m_portal->start(QStringLiteral(FAKEPORTAL), {QString::number(scheme)});
    return m_portal->waitForReadyRead(10000) && m_portal->readLine().trimmed() == "ready";
  }

private slots:
  void cleanup() {
    if (!m_portal) return;
    m_portal->closeWriteChannel();
    m_portal->waitForFinished(2000);
    delete m_portal;
    m_portal = nullptr;
  }

  // Dark at start, then light and dark again as the desktop switches.
  void followsThePortal() {
    QVERIFY(startPortal(1));
    Appearance appearance;
    QTRY_COMPARE(appearance.dark.value(), true);
    m_portal->write("2\n");
    QTRY_COMPARE(appearance.dark.value(), false);
    m_portal->write("1\n");
    QTRY_COMPARE(appearance.dark.value(), true);
  }

  // No preference: the platform palette's lightness decides, also when it changes.
  void noPreferenceFollowsThePalette() {
    QVERIFY(startPortal(0));
    const QPalette light = QApplication::palette();
    Appearance appearance;
    QTest::qWait(100);  // the portal's answer arrives
    QCOMPARE(appearance.dark.value(), false);
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    QTRY_COMPARE(appearance.dark.value(), true);
    QApplication::setPalette(light);
    QTRY_COMPARE(appearance.dark.value(), false);
  }

  // A dark desktop over the light palette of a style that draws from it: menus and
  // tooltips take the look's dark colours, and the platform's palette comes back with a
  // light desktop. A style that draws natively keeps its own.
  void toolkitSurfacesFollow_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("restyled");
    QTest::newRow("fusion") << QStringLiteral("Fusion") << true;
    QTest::newRow("native") << QStringLiteral("Windows") << false;
  }
  void toolkitSurfacesFollow() {
    QFETCH(QString, style);
    QFETCH(bool, restyled);
    QApplication::setStyle(style);
    const QPalette platform = QApplication::palette();
    QVERIFY(platform.color(QPalette::Window).lightness() > 128);
    QVERIFY(startPortal(1));
    {
      Appearance appearance;
      QTRY_COMPARE(appearance.dark.value(), true);
      QCOMPARE(appearance.toolkitRestyled(), restyled);
      QMenu menu;
      menu.addAction(QStringLiteral("Show history"));
      menu.adjustSize();
      const QImage shot = menu.grab().toImage();
      const int background = shot.pixelColor(shot.width() - 4, shot.height() / 2).lightness();
      QVERIFY2(restyled ? background < 80 : background > 160, qPrintable(QString::number(background)));
      QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase).lightness() < 80, restyled);

      m_portal->write("2\n");
      QTRY_COMPARE(appearance.dark.value(), false);
      QCOMPARE(appearance.toolkitRestyled(), false);
      QCOMPARE(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
      QCOMPARE(QApplication::palette().color(QPalette::ToolTipBase), platform.color(QPalette::ToolTipBase));
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
  }
};

int main(int argc, char** argv) { return runOnPrivateBus<TestAppearance>(argc, argv); }

#include "test_appearance_x11.moc"
