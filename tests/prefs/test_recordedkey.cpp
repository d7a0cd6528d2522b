// What the shortcut recorder makes of a key press: which presses it records, and the text
// it writes for them, each a valid shortcut of the same combination.

#include "ui/prefs/recordedkey.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRecordedKey : public QObject {
  Q_OBJECT

private slots:
  void recordedTextForm_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");  // empty: the recorder keeps listening
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("ctrl shift k") << int(Qt::Key_K) << (ctrl | shift) << u"Ctrl+Shift+k"_s;
    QTest::newRow("order") << int(Qt::Key_V) << (shift | alt | ctrl | int(Qt::MetaModifier))
                           << u"Super+Ctrl+Alt+Shift+v"_s;
    QTest::newRow("digit") << int(Qt::Key_5) << alt << u"Alt+5"_s;
    QTest::newRow("shifted digit") << int(Qt::Key_Exclam) << (ctrl | shift) << u"Ctrl+Shift+1"_s;
    QTest::newRow("f12") << int(Qt::Key_F12) << ctrl << u"Ctrl+F12"_s;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << alt << u"Alt+PageDown"_s;
    QTest::newRow("shift tab") << int(Qt::Key_Backtab) << (ctrl | shift) << u"Ctrl+Shift+Tab"_s;
    QTest::newRow("comma") << int(Qt::Key_Comma) << ctrl << u"Ctrl+,"_s;
    QTest::newRow("escape") << int(Qt::Key_Escape) << ctrl << u"Ctrl+Escape"_s;
    QTest::newRow("no modifier") << int(Qt::Key_K) << 0 << QString();
    QTest::newRow("shift only") << int(Qt::Key_K) << shift << QString();
    QTest::newRow("f13") << int(Qt::Key_F13) << ctrl << QString();
    QTest::newRow("number pad") << int(Qt::Key_5) << (ctrl | int(Qt::KeypadModifier)) << QString();
    QTest::newRow("other sign") << int(Qt::Key_BracketLeft) << ctrl << QString();
  }
  void recordedTextForm() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    const std::optional<Shortcut> recorded = recordedKey(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(recorded.has_value(), !text.isEmpty());
    if (!recorded) return;
    QCOMPARE(recordedText(*recorded), text);
    // What the recorder writes is a valid shortcut text of the same combination.
    QCOMPARE(parseShortcut(text).value(), *recorded);
  }
};

QTEST_MAIN(TestRecordedKey)
#include "test_recordedkey.moc"
