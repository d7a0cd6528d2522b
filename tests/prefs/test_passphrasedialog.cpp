// The passphrase dialog at start as a user meets it: the passphrase given by Enter or
// the Sync button, nothing given by Escape, "Not now" or closing, an empty field giving
// nothing; each answer once and the field emptied; the keyboard's path through it and
// its names; its colours following the appearance while it is open.

#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/kit/look.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/passphrasedialog.h"
#include "ui/prefs/passphrasefield.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Answers {
  QList<std::optional<QByteArray>> got;
  SyncPassphraseDialog::Answer record() {
    return [this](std::optional<QByteArray> a) { got.append(std::move(a)); };
  }
};

SyncPassphraseDialog* open(Answers& answers, QProperty<bool>* dark = nullptr, bool wrong = false) {
  auto* dialog = new SyncPassphraseDialog(u"/home/me/shared"_s, wrong, answers.record(), dark);
  dialog->show();
  dialog->activateWindow();
  if (!QTest::qWaitForWindowActive(dialog)) qFatal("dialog not active");
  return dialog;
}

}  // namespace

class TestPassphraseDialog : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    QVERIFY(!locales::init());
    locales::catalog().setLanguage(u"en"_s);
  }

  void answers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("given");
    QTest::newRow("Enter in the field") << u"enter"_s << true;
    QTest::newRow("the Sync button") << u"sync"_s << true;
    QTest::newRow("Enter on the Sync button") << u"tab enter"_s << true;
    QTest::newRow("Escape") << u"escape"_s << false;
    QTest::newRow("Not now") << u"not now"_s << false;
    QTest::newRow("closed by the application") << u"delete"_s << false;
  }
  void answers() {
    QFETCH(QString, how);
    QFETCH(bool, given);
    Answers answers;
    QPointer<SyncPassphraseDialog> dialog = open(answers);
    PassphraseField* field = dialog->field();
    QTest::keyClicks(field, u"correct horse"_s);
    if (how == u"enter") QTest::keyClick(field, Qt::Key_Return);
    else if (how == u"sync") QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    else if (how == u"tab enter") {
      QTest::keyClick(field, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), dialog->okButton());
      QTest::keyClick(dialog->okButton(), Qt::Key_Return);
    } else if (how == u"escape") QTest::keyClick(field, Qt::Key_Escape);
    else if (how == u"not now") QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else delete dialog.data();

    QTRY_COMPARE(answers.got.size(), 1);  // a key on a button presses it as it shows, shortly
    QCOMPARE(answers.got[0], given ? std::optional(u"correct horse"_s.toUtf8()) : std::nullopt);
    if (dialog) {
      QVERIFY(!dialog->isVisible());
      QVERIFY(field->text().isEmpty());  // nothing typed stays behind the answer
    }
    QTRY_VERIFY(!dialog);  // deletes itself once closed
    QCOMPARE(answers.got.size(), 1);
  }

  // With nothing typed, Enter and the greyed button give nothing and the dialog stays.
  void emptyGivesNothing() {
    Answers answers;
    SyncPassphraseDialog* dialog = open(answers);
    QVERIFY(!dialog->okButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY(answers.got.isEmpty());
    QTest::keyClicks(dialog->field(), u"x"_s);
    QVERIFY(dialog->okButton()->isEnabled());
    QTest::keyClick(dialog->field(), Qt::Key_Backspace);
    QVERIFY(!dialog->okButton()->isEnabled());
    delete dialog;
    QCOMPARE(answers.got.size(), 1);
    QCOMPARE(answers.got[0], std::nullopt);
  }

  // The field first, then Sync, then Not now; each named; the refusal said first.
  void keyboardAndNames() {
    Answers answers;
    SyncPassphraseDialog* dialog = open(answers, nullptr, true);
    QCOMPARE(QApplication::focusWidget(), dialog->field());
    QCOMPARE(dialog->field()->accessibleName(), u"Passphrase"_s);
    QCOMPARE(dialog->field()->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog->okButton()->text(), u"Sync"_s);
    QCOMPARE(dialog->cancelButton()->text(), u"Not now"_s);
    QTest::keyClicks(dialog->field(), u"x"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->okButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->cancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->field());

    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    // The folder as the system writes paths.
    QCOMPARE(texts, QStringList({locales::SyncAskWrong(),
                                 locales::SyncAskText(QDir::toNativeSeparators(u"/home/me/shared"_s))}));
    // Every text fits the dialog's width whole: nothing cut off below.
    for (QLabel* label : dialog->findChildren<QLabel*>())
      QVERIFY(label->geometry().bottom() < dialog->field()->geometry().top());
    QVERIFY(dialog->field()->geometry().bottom() < dialog->okButton()->geometry().top());
    QVERIFY(dialog->okButton()->geometry().bottom() <= dialog->height());
    delete dialog;
  }

  void followsAppearance() {
    QProperty<bool> dark{false};
    Answers answers;
    SyncPassphraseDialog* dialog = open(answers, &dark);
    const auto background = [dialog] {
      return dialog->grab().toImage().pixelColor(2, 2);
    };
    QCOMPARE(background(), look::colors(false).cardSurface);
    dark = true;
    QCOMPARE(background(), look::colors(true).cardSurface);
    QCOMPARE(dialog->findChild<QLabel*>()->palette().color(QPalette::WindowText), look::colors(true).text);
    dark = false;
    QCOMPARE(background(), look::colors(false).cardSurface);
    delete dialog;
  }
};

QTEST_MAIN(TestPassphraseDialog)
#include "test_passphrasedialog.moc"
