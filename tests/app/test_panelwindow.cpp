// The panel window through the application: bounds per placement, created hidden at
// ready, shown with a reset, shown again only focused, hidden on close and blur (closing
// for real only while quitting), callable from another thread, moved by a new placement.

#include "app/application.h"
#include "app/panelwindow.h"
#include "app/updates/updatewindow.h"
#include "support/testapp.h"
#include "ui/stripview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestPanelWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<Application> m_app;

  QWidget* panel() const { return m_app->panel(); }
  QRect expected(const QString& placement) const {
    return ::panelBounds(QGuiApplication::primaryScreen()->availableGeometry(), placement);
  }

private slots:
  void bounds_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QRect>("bounds");
    const QRect hd(0, 0, 1920, 1040);
    QTest::newRow("bottom") << hd << "bottom" << QRect(10, 670, 1900, 360);
    QTest::newRow("right") << hd << "right" << QRect(1530, 10, 380, 1020);
    QTest::newRow("left") << hd << "left" << QRect(10, 10, 380, 1020);
    QTest::newRow("any other word") << hd << "top" << QRect(1530, 10, 380, 1020);
    QTest::newRow("empty") << hd << "" << QRect(1530, 10, 380, 1020);
    // A second display to the right, below a 24-unit dock.
    QTest::newRow("offset area") << QRect(1920, 24, 1280, 776) << "bottom" << QRect(1930, 430, 1260, 360);
  }
  void bounds() {
    QFETCH(QRect, area);
    QFETCH(QString, placement);
    QFETCH(QRect, bounds);
    QCOMPARE(::panelBounds(area, placement), bounds);
  }

  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = openTestApp(m_dir->path());
    QVERIFY(m_app);
    m_app->ready();
  }
  void cleanup() {
    m_app->finish();
    m_app.reset();
  }

  void createdHidden() {
    QVERIFY(panel());
    QVERIFY(!panel()->isVisible());
    QCOMPARE(panel()->windowTitle(), QStringLiteral("Vellumbox"));
    const Qt::WindowFlags flags = panel()->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
#ifdef Q_OS_WIN
    // A plain window there, kept off the taskbar by its style: a tool window is shown
    // without activation and would leave the keyboard elsewhere.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
#else
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
#endif
  }

  // A show resets the view and places the panel; a show while visible only focuses.
  void showResetsOnlyFromHidden() {
    stripView* view = m_app->view();
    view->query = QStringLiteral("left over");
    view->settingsOpen = true;
    m_app->showPanel();
    QVERIFY(panel()->isVisible());
    QCOMPARE(view->query.value(), QString());
    QCOMPARE(view->settingsOpen.value(), false);
    QCOMPARE(panel()->geometry(), expected(QStringLiteral("right")));

    view->query = QStringLiteral("typed");
    m_app->showPanel();
    QCOMPARE(view->query.value(), QStringLiteral("typed"));

    m_app->togglePanel();
    QVERIFY(!panel()->isVisible());
    m_app->togglePanel();
    QVERIFY(panel()->isVisible());
    QCOMPARE(view->query.value(), QString());
  }

  // The close request hides; the next show works. While quitting it really closes.
  void closeHides() {
    m_app->showPanel();
    QVERIFY(!panel()->close());
    QVERIFY(!panel()->isVisible());
    QVERIFY(panel());
    m_app->showPanel();
    QVERIFY(panel()->isVisible());
    // A quit request reaches the application before the windows close; a loop that goes
    // on running afterwards cancels it.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QVERIFY(m_app->quitting());
    QVERIFY(panel()->close());
    QTRY_VERIFY(!m_app->quitting());
  }

  // Losing the focus to another window hides the panel; a deactivation while the focus
  // is back on the panel (a late one from an earlier hide) does not.
  void blurHides() {
    m_app->showPanel();
    QTRY_COMPARE(QGuiApplication::focusWindow(), panel()->windowHandle());
    QEvent stale(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(panel(), &stale);
    QTest::qWait(300);
    QVERIFY(panel()->isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!panel()->isVisible());
  }

  // The update window asked for over the panel (from the settings page) belongs to it:
  // taking the focus is no blur, and closing it gives the focus back to the panel.
  void updateWindowOverThePanel() {
    m_app->showPanel();
    QTRY_COMPARE(QGuiApplication::focusWindow(), panel()->windowHandle());
    updates::UpdateWindow window;
    window.showMessage(QStringLiteral("Vellumbox 1.0 is the newest version."));
    QCOMPARE(window.parentWidget(), panel());
    QTRY_COMPARE(QGuiApplication::focusWindow(), window.windowHandle());
    QTest::qWait(300);  // past the blur's settling time
    QVERIFY(panel()->isVisible());
    window.close();
    QTRY_COMPARE(QGuiApplication::focusWindow(), panel()->windowHandle());
    QVERIFY(panel()->isVisible());
    window.setParent(nullptr);  // the stack object is not the panel's to delete
    m_app->hidePanel(false);
  }

  // From a background task the window work happens on the UI thread, the caller waiting.
  void fromAnotherThread() {
    bool visibleAfterShow = false, visibleAfterHide = true;
    QThread* worker = QThread::create([&] {
      m_app->showPanel();
      visibleAfterShow = m_app->panel()->isVisible();
      m_app->hidePanel(true);
      visibleAfterHide = m_app->panel()->isVisible();
    });
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    QVERIFY(visibleAfterShow);
    QVERIFY(!visibleAfterHide);
  }

  // A new placement is stored and moves a visible panel at once.
  void setPlacementMoves() {
    m_app->showPanel();
    m_app->setPlacement(QStringLiteral("bottom"));
    QCOMPARE(m_app->settings()->Get().Placement, QStringLiteral("bottom"));
    QCOMPARE(panel()->geometry(), expected(QStringLiteral("bottom")));
    m_app->hidePanel(false);
    m_app->setPlacement(QStringLiteral("left"));
    QCOMPARE(panel()->geometry(), expected(QStringLiteral("bottom")));  // hidden: at the next show
    m_app->showPanel();
    QCOMPARE(panel()->geometry(), expected(QStringLiteral("left")));
  }
};

QTEST_MAIN(TestPanelWindow)
#include "test_panelwindow.moc"
