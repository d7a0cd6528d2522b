// Deletions taken back in the panel: every way of deleting a card leaves a note, Ctrl+Z on
// the list or a click on the note puts the item back where it was, selected, with its
// files; deletions come back newest first; hiding the panel gives them up, and only then
// do their files go.

#include "core/storetest.h"
#include "panelfixture.h"
#include "support/pngwriter.h"
#include "ui/kit/look.h"
#include "ui/panelroot.h"
#include "ui/topbar.h"
#include "ui/undonote.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

Item imageItem(const QByteArray& png) {
  Item item = storetest::imageItem(png);
  item.Width = 64;
  item.Height = 32;
  item.Source.Name = QStringLiteral("Paint");
  return item;
}

QString addImage(PanelFixture& f, const QByteArray& png) {
  const Item item = imageItem(png);
  if (Error e = f.store->Add(item, png)) qFatal("Add: %s", qPrintable(e.message()));
  f.settle();
  return item.ID;
}

}  // namespace

class TestUndo : public QObject {
  Q_OBJECT

  static UndoNote* note(const PanelFixture& f) { return f.view->root()->undoNote(); }
  static QStringList filesOf(const PanelFixture& f, const QString& id) {
    const ItemPtr item = f.store->Get(id);
    return item ? QStringList{f.store->imagePath(*item), f.store->thumbPath(*item)} : QStringList();
  }

private slots:
  // An image in the middle of the list, deleted each way there is, comes back with Ctrl+Z
  // at its place, selected, its files never gone.
  void undoEachWayOfDeleting_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Backspace") << "backspace";
    QTest::newRow("Delete") << "delete";
    QTest::newRow("Ctrl+Backspace") << "ctrl+backspace";
    QTest::newRow("Backspace after a search and Down") << "search";
    QTest::newRow("the card's delete button") << "button";
  }
  void undoEachWayOfDeleting() {
    QFETCH(QString, how);
    PanelFixture f;
    f.addTexts(2, QStringLiteral("older"));
    const QByteArray png = testpng::solid(64, 32, {200, 40, 40, 255});
    const QString id = addImage(f, png);
    f.addTexts(2, QStringLiteral("newer"));
    const QStringList before = f.shownIds();
    const QStringList files = filesOf(f, id);
    QCOMPARE(files.size(), 2);
    for (const QString& path : files) QVERIFY2(QFile::exists(path), qPrintable(path));
    f.view->selected = id;
    f.view->focusStrip();

    if (how == u"button") {
      f.view->cards.value(id)->deleteButton()->click();
    } else if (how == u"search") {
      QTest::keyClicks(f.view->search, QStringLiteral("paint"));
      f.settle();
      QTest::keyClick(f.view->search, Qt::Key_Down);
      QCOMPARE(f.view->selected.value(), id);
      QTest::keyClick(f.view->strip, Qt::Key_Backspace);
    } else {
      QTest::keyClick(f.view->strip, how == u"delete" ? Qt::Key_Delete : Qt::Key_Backspace,
                      how == u"ctrl+backspace" ? Qt::ControlModifier : Qt::NoModifier);
    }
    f.settle();
    QVERIFY(!f.store->Get(id));
    QVERIFY(note(f)->isVisible());
    QCOMPARE(note(f)->accessibleName(), QStringLiteral("Undo"));
    QCOMPARE(note(f)->accessibleDescription(), QStringLiteral("Deleted"));
    f.store->Close();  // the save that no longer names it
    for (const QString& path : files) QVERIFY2(QFile::exists(path), qPrintable(path));

    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QVERIFY(f.store->Get(id));
    QCOMPARE(f.view->selected.value(), id);
    QVERIFY(!note(f)->isVisible());
    if (how == u"search") QCOMPARE(f.view->query.value(), QStringLiteral("paint"));
    if (how != u"search") QCOMPARE(f.shownIds(), before);
    for (const QString& path : files) QVERIFY(QFile::exists(path));
    QTRY_VERIFY(f.view->cards.value(id) && f.view->cards.value(id)->hasPreview());
  }

  // Deletions come back newest first, one a press, and the note's click does the same;
  // with nothing left, Ctrl+Z does nothing.
  void newestFirst() {
    PanelFixture f;
    const QStringList ids = f.addTexts(4);
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Delete);  // ids[0]
    QTest::keyClick(f.view->strip, Qt::Key_Delete);  // ids[1]
    QTest::keyClick(f.view->strip, Qt::Key_Delete);  // ids[2]
    f.settle();
    QCOMPARE(f.shownIds(), QStringList{ids[3]});
    QCOMPARE(f.view->undoable.value(), 3);

    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QCOMPARE(f.shownIds(), (QStringList{ids[2], ids[3]}));
    QCOMPARE(f.view->selected.value(), ids[2]);
    QTest::keyClick(f.view->strip, Qt::Key_Delete);  // ids[2] again: the note is back
    f.settle();
    QVERIFY(note(f)->isVisible());
    QTest::mouseClick(note(f), Qt::LeftButton);
    f.settle();
    QCOMPARE(f.shownIds(), (QStringList{ids[2], ids[3]}));
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QCOMPARE(f.shownIds(), ids);
    QCOMPARE(f.view->undoable.value(), 0);
    QCOMPARE(f.view->selected.value(), ids[0]);
  }

  // Hidden, the panel gives its deletions up: the files go with the next save, and
  // Ctrl+Z in the panel shown again brings nothing back.
  void hidingGivesUp() {
    PanelFixture f;
    const QByteArray png = testpng::solid(16, 16, {0, 0, 0, 255});
    const QString id = addImage(f, png);
    f.addTexts(1);
    const QStringList files = filesOf(f, id);
    f.view->selected = id;
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Delete);
    f.settle();
    f.window->hide();
    QCOMPARE(f.view->undoable.value(), 0);
    QVERIFY(!note(f)->isVisible());
    f.store->Close();
    for (const QString& path : files) QVERIFY2(!QFile::exists(path), qPrintable(path));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.view->reset();
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QVERIFY(!f.store->Get(id));
    QCOMPARE(f.store->Len(), 1);
  }

  // The note sits whole and centred over the bottom of the list in the sidebar, and in
  // the strip in the top bar between the count and the hints, covering no card; it stays
  // away while the settings page shows.
  void notePlaced_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QSize>("size");
    QTest::newRow("sidebar") << "right" << QSize(380, 780);
    QTest::newRow("strip") << "bottom" << QSize(1400, 360);
  }
  void notePlaced() {
    QFETCH(QString, placement);
    QFETCH(QSize, size);
    PanelFixture f(placement, size);
    f.addTexts(3);
    f.view->focusStrip();
    QTest::keyClick(f.view->strip, Qt::Key_Delete);
    f.settle();
    UndoNote* n = note(f);
    QVERIFY(n->isVisible());
    const QRect list = f.view->strip->geometry();
    if (placement == u"right") {
      QVERIFY(list.contains(n->geometry()));
      QVERIFY(std::abs(n->geometry().center().x() - list.center().x()) <= 1);
      QCOMPARE(list.bottom() - n->geometry().bottom(), int(look::undoNoteBottom));
    } else {
      TopBar* bar = f.view->root()->topBar();
      const QRect free = bar->freeArea().translated(bar->pos());
      QVERIFY(!free.isEmpty());
      QVERIFY(free.contains(n->geometry()));
      QVERIFY(!n->geometry().intersects(list));
      QVERIFY(std::abs(n->geometry().center().x() - free.center().x()) <= 1);
    }
    f.view->settingsOpen = true;
    QVERIFY(!n->isVisible());
  }
};

QTEST_MAIN(TestUndo)
#include "test_undo.moc"
