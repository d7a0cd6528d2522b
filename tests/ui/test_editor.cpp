// Editing a text before it is pasted: F2 and the card menu open the editor over the list;
// Ctrl+Enter puts the edited text in place of the item (classified again, pinned when the
// item was, selected so Enter pastes it); Escape leaves everything as it was.

#include "panelfixture.h"
#include "ui/editor.h"

#include <QPlainTextEdit>

class TestEditor : public QObject {
  Q_OBJECT

  static void typeOver(ItemEditor* editor, const QString& text) {
    editor->textEdit()->selectAll();
    QTest::keyClicks(editor->textEdit(), text);
  }

private slots:
  // Saved: a new item on top in place of the original, of the kind its text now is.
  void saveReplaces_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kind");
    QTest::newRow("sidebar, text") << "right" << "fixed text" << kind::Text;
    QTest::newRow("sidebar, now a link") << "right" << "https://example.org/x" << kind::Link;
    QTest::newRow("strip, now a colour") << "bottom" << "#2563eb" << kind::Color;
  }
  void saveReplaces() {
    QFETCH(QString, placement);
    QFETCH(QString, typed);
    QFETCH(QString, kind);
    PanelFixture f(placement, placement == u"bottom" ? QSize(1400, 360) : QSize(380, 780));
    const QStringList ids = f.addTexts(3);
    f.view->focusStrip();
    f.view->selected = ids[1];
    QTest::keyClick(f.view->strip, Qt::Key_F2);
    ItemEditor* editor = f.view->editor;
    QVERIFY(editor->isOpen());
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("item 1"));
    QCOMPARE(QApplication::focusWidget(), editor->textEdit());
    QCOMPARE(editor->textEdit()->geometry().width() > 0, true);
    // The panel's Ctrl+number does not paste from inside the editor.
    QTest::keyClick(editor->textEdit(), Qt::Key_1, Qt::ControlModifier);
    QVERIFY(f.acts.calls.isEmpty());

    typeOver(editor, typed);
    QTest::keyClick(editor->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    f.settle();
    QVERIFY(!editor->isOpen());
    QVERIFY(!f.store->Get(ids[1]));
    const QList<ItemPtr> items = f.store->Search({});
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->Text.toString(), typed);
    QCOMPARE(items[0]->Kind, kind);
    QVERIFY(items[0]->ID != ids[1]);
    QCOMPARE(f.view->selected.value(), items[0]->ID);
    QCOMPARE(QApplication::focusWidget(), f.view->strip);
    QTest::keyClick(f.view->strip, Qt::Key_Return);
    QCOMPARE(f.acts.calls.size(), 1);
    QCOMPARE(f.acts.calls[0].id, items[0]->ID);
  }

  // Escape, an unchanged or an emptied text, and showing the panel again leave the
  // history as it was.
  void cancelKeepsEverything_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("unchanged") << "unchanged";
    QTest::newRow("emptied") << "emptied";
    QTest::newRow("panel shown again") << "reset";
  }
  void cancelKeepsEverything() {
    QFETCH(QString, how);
    PanelFixture f;
    const QStringList ids = f.addTexts(2);
    f.view->focusStrip();
    f.view->selected = ids[1];
    QTest::keyClick(f.view->strip, Qt::Key_F2);
    ItemEditor* editor = f.view->editor;
    QVERIFY(editor->isOpen());
    if (how == u"escape") {
      typeOver(editor, QStringLiteral("thrown away"));
      QTest::keyClick(editor->textEdit(), Qt::Key_Escape);
    } else if (how == u"reset") {
      typeOver(editor, QStringLiteral("thrown away"));
      f.view->reset();
    } else {
      if (how == u"emptied") editor->textEdit()->clear();
      QTest::keyClick(editor->textEdit(), Qt::Key_Enter, Qt::ControlModifier);
    }
    f.settle();
    QVERIFY(!editor->isOpen());
    QVERIFY(!editor->isVisible());
    QVERIFY(f.acts.calls.isEmpty());
    QCOMPARE(f.shownIds(), ids);
    if (how != u"reset") QCOMPARE(f.view->selected.value(), ids[1]);
    QCOMPARE(QApplication::focusWidget(), f.view->strip);
  }

  // Undo (Ctrl+Z on the list) takes the edit back: the original returns where it was, with
  // its ID, and the edited text goes; the note names the step an edit. A deletion after it
  // is taken back first.
  void undoBringsTheOriginalBack() {
    PanelFixture f;
    const QStringList ids = f.addTexts(3);
    f.view->focusStrip();
    f.view->selected = ids[1];
    QTest::keyClick(f.view->strip, Qt::Key_F2);
    typeOver(f.view->editor, QStringLiteral("edited"));
    QTest::keyClick(f.view->editor->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    f.settle();
    const QString edited = f.view->selected;
    QCOMPARE(f.store->Get(edited)->Text.toString(), QStringLiteral("edited"));
    QVERIFY(f.view->lastStepEdited);
    QCOMPARE(f.view->undoable.value(), 1);

    QTest::keyClick(f.view->strip, Qt::Key_Delete);  // deletes the edited item, selected
    f.settle();
    QVERIFY(!f.view->lastStepEdited);
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QVERIFY(f.store->Get(edited));
    QTest::keyClick(f.view->strip, Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QVERIFY(!f.store->Get(edited));
    QCOMPARE(f.shownIds(), ids);
    QCOMPARE(f.view->selected.value(), ids[1]);
    QCOMPARE(f.view->undoable.value(), 0);
  }

  // A pinned item edited stays pinned, at the top of the pins; a file list has no editor.
  void pinnedAndFiles() {
    PanelFixture f;
    const QStringList ids = f.addTexts(2);
    QVERIFY(f.store->Pin(ids[1]));
    Item files = textItem(QStringLiteral("/tmp/a"));
    files.Kind = kind::Files;
    files.Files = QStringList{QStringLiteral("/tmp/a")};
    files.Hash = hashOf(kind::Files, "/tmp/a");
    const QString fileId = f.add(files);
    f.settle();
    f.view->edit(fileId);
    QVERIFY(!f.view->editor->isOpen());
    QVERIFY(!f.view->cards.value(fileId)->menuEntries().contains(QStringLiteral("Edit…")));

    f.view->edit(ids[1]);
    typeOver(f.view->editor, QStringLiteral("pinned, edited"));
    QTest::keyClick(f.view->editor->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    f.settle();
    const QList<ItemPtr> items = f.store->Search({});
    QCOMPARE(items[0]->Text.toString(), QStringLiteral("pinned, edited"));
    QVERIFY(items[0]->Pinned);
    QVERIFY(!f.store->Get(ids[1]));
  }
};

QTEST_MAIN(TestEditor)
#include "test_editor.moc"
