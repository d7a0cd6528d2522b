/*
 * Checks how shortcut text is parsed, by comparing the normal form, the modifier bits and key, or
 * the exact error message with fixed expectations. Qt Test calls each private slot by itself and
 * pairs a test with the slot of the same name ending in _data, whose rows it runs one at a time.
 * Nothing is shared between rows or tests, so they can be reordered or extended freely.
 */
#include "core/shortcut.h"

#include <QTest>

class TestShortcut : public QObject {
  Q_OBJECT
private slots:
  // Every accepted spelling comes out in the one normal form.
  void normalForms_data() {
    // Column names and types must match the QFETCH lines in normalForms(), or the test aborts at
    // run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal");
    QTest::newRow("default") << "Ctrl+Alt+V"
                             << "Ctrl+Alt+V";
    QTest::newRow("lower case") << "ctrl+alt+v"
                                << "Ctrl+Alt+V";
    QTest::newRow("spaces around parts") << "  Ctrl +  Alt+ v "
                                         << "Ctrl+Alt+V";
    // The output order is fixed at Super, Ctrl, Alt, Shift, whatever order was typed, so equal
    // shortcuts give equal text.
    QTest::newRow("modifier order") << "shift+alt+ctrl+win+x"
                                    << "Super+Ctrl+Alt+Shift+X";
    // Two spellings of one modifier count once, and the repeat is not an error.
    QTest::newRow("repeated modifier") << "Ctrl+Control+K"
                                       << "Ctrl+K";
    QTest::newRow("control") << "CONTROL+a"
                             << "Ctrl+A";
    QTest::newRow("altgr") << "AltGr+a"
                           << "Alt+A";
    QTest::newRow("option") << "Option+a"
                            << "Alt+A";
    QTest::newRow("shift") << "Shift+a"
                           << "Shift+A";
    QTest::newRow("super") << "Super+a"
                           << "Super+A";
    QTest::newRow("meta") << "Meta+a"
                          << "Super+A";
    QTest::newRow("cmd") << "Cmd+a"
                         << "Super+A";
    QTest::newRow("command") << "Command+a"
                             << "Super+A";
    QTest::newRow("cmdorctrl") << "CmdOrCtrl+a"
                               << "Ctrl+A";
    QTest::newRow("commandorcontrol") << "CommandOrControl+a"
                                      << "Ctrl+A";
    // Plus is both separator and key. Cut at each plus, "Ctrl++" gives "Ctrl" and two empty parts,
    // and that empty pair at the end stands for the key, written out as Plus.
    QTest::newRow("plus key") << "Ctrl++"
                              << "Ctrl+Plus";
    QTest::newRow("plus key, spaced") << "Ctrl + +"
                                      << "Ctrl+Plus";
    QTest::newRow("plus alone") << "+"
                                << "Plus";
    QTest::newRow("plus by name") << "ctrl+PLUS"
                                  << "Ctrl+Plus";
    QTest::newRow("no modifier") << "F5"
                                 << "F5";
    QTest::newRow("punctuation") << "Ctrl+-"
                                 << "Ctrl+-";
    QTest::newRow("digit") << "Alt+7"
                           << "Alt+7";
    // Upper-casing has to work beyond ASCII; the row's literal is read as UTF-8, so é is one
    // character.
    QTest::newRow("non-ASCII letter") << "Ctrl+é"
                                      << "Ctrl+É";
    // The highest function key accepted; the F25 row in errors_data() holds the other side of the
    // limit.
    QTest::newRow("F24") << "Ctrl+f24"
                         << "Ctrl+F24";
    QTest::newRow("Num0") << "Ctrl+num0"
                          << "Ctrl+Num0";
    QTest::newRow("Del alias") << "Ctrl+del"
                               << "Ctrl+Delete";
    QTest::newRow("Ins alias") << "Ctrl+INS"
                               << "Ctrl+Insert";
    QTest::newRow("Return alias") << "Ctrl+return"
                                  << "Ctrl+Enter";
    QTest::newRow("Esc alias") << "Ctrl+esc"
                               << "Ctrl+Escape";
    QTest::newRow("camel-case name") << "Ctrl+pageup"
                                     << "Ctrl+PageUp";
    QTest::newRow("media key") << "mediaplaypause"
                               << "MediaPlayPause";
    QTest::newRow("number pad operator") << "Ctrl+NumMult"
                                         << "Ctrl+NumMult";
  }
  void normalForms() {
    QFETCH(QString, text);
    QFETCH(QString, normal);
    const Result<Shortcut> parsed = parseShortcut(text);
    // A failed check leaves the function, so value() below is reached only for a successful parse.
    QVERIFY2(parsed.ok(), qPrintable(parsed.error().message()));
    QCOMPARE(parsed.value().normalForm(), normal);
  }

  // The parsed value carries the modifier bits the system layer expects.
  void modifierBits() {
    const Result<Shortcut> parsed = parseShortcut(QStringLiteral("Win+Shift+Alt+Ctrl+Space"));
    QVERIFY(parsed.ok());
    // The four bits combine to 15, so a modifier that was dropped or shared another's bit would
    // fail here.
    QCOMPARE(parsed.value().modifiers, 1u | 2u | 4u | 8u);
    QCOMPARE(parsed.value().key, QStringLiteral("Space"));
    // Equality compares parsed values, so letter case in the source text must leave no trace.
    QVERIFY(parseShortcut(QStringLiteral("ctrl+alt+v")).value() ==
            parseShortcut(QStringLiteral("Ctrl+Alt+V")).value());
  }

  // Messages are compared whole, so the prefix, the quoting and the user's own spelling are all
  // part of what is tested.
  void errors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "accelerator: empty accelerator";
    QTest::newRow("blank") << " \t "
                           << "accelerator: empty accelerator";
    // One empty part after a modifier is a missing key, unlike the two in "Ctrl++".
    QTest::newRow("trailing plus") << "Ctrl+"
                                   << "accelerator: invalid accelerator \"Ctrl+\"";
    QTest::newRow("leading plus") << "+V"
                                  << "accelerator: invalid accelerator \"+V\"";
    QTest::newRow("empty middle part") << "Ctrl++V"
                                       << "accelerator: invalid accelerator \"Ctrl++V\"";
    QTest::newRow("blank middle part") << "Ctrl+ +V"
                                       << "accelerator: invalid accelerator \"Ctrl+ +V\"";
    // Three empty parts: the last two could be the plus key, but the first would then be a
    // modifier with no name.
    QTest::newRow("plus plus") << "++"
                               << "accelerator: invalid accelerator \"++\"";
    QTest::newRow("unknown modifier") << "Hyper+V"
                                      << "accelerator: unknown modifier \"Hyper\" in \"Hyper+V\"";
    // Parts before the last are judged as modifiers first, so the message names V and not Ctrl.
    QTest::newRow("key as modifier") << "V+Ctrl"
                                     << "accelerator: unknown modifier \"V\" in \"V+Ctrl\"";
    QTest::newRow("unknown key") << "Ctrl+Foo"
                                 << "accelerator: unknown key \"Foo\" in \"Ctrl+Foo\"";
    // The last part is taken as the key even when it spells a modifier.
    QTest::newRow("modifier as key") << "Ctrl+Alt"
                                     << "accelerator: unknown key \"Alt\" in \"Ctrl+Alt\"";
    QTest::newRow("F25") << "F25"
                         << "accelerator: unknown key \"F25\" in \"F25\"";
    QTest::newRow("F0") << "F0"
                        << "accelerator: unknown key \"F0\" in \"F0\"";
    // Numbers take no padding, so F1 has a single spelling.
    QTest::newRow("leading zero") << "F01"
                                  << "accelerator: unknown key \"F01\" in \"F01\"";
    QTest::newRow("Num10") << "Num10"
                           << "accelerator: unknown key \"Num10\" in \"Num10\"";
    // The key is four characters, a, quote, b, backslash; escaping makes it six, so the closing
    // quote in the message stays unambiguous.
    QTest::newRow("quotes escaped") << "Ctrl+a\"b\\"
                                    << "accelerator: unknown key \"a\\\"b\\\\\" in \"Ctrl+a\\\"b\\\\\"";
    QTest::newRow("control character escaped") << "Ctrl+a\tb"
                                               << "accelerator: unknown key \"a\\tb\" in \"Ctrl+a\\tb\"";
  }
  void errors() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    const Result<Shortcut> parsed = parseShortcut(text);
    // error() is read only after this confirms the parse failed.
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.error().message(), message);
  }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestShortcut)
#include "test_shortcut.moc"
