// Menus and list pop-ups take the look as they show: the card surface, the accent behind
// the chosen row, the look's radius where corners can be rounded, in the appearance of
// the moment.

#include "ui/kit/look.h"
#include "ui/kit/lookcontrols.h"
#include "ui/kit/popupstyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QTest>

class TestPopupStyle : public QObject {
  Q_OBJECT

private slots:
  void menusAndListPopups_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("rounded");
    QTest::newRow("light, rounded") << false << true;
    QTest::newRow("dark, square") << true << false;
  }
  void menusAndListPopups() {
    QFETCH(bool, dark);
    QFETCH(bool, rounded);
    PopupStyle::setRounded(rounded);
    PopupStyle style([dark] { return dark; }, nullptr);
    const look::Colors& c = look::colors(dark);
    const QString accent = QStringLiteral("rgba(%1,%2,%3,255)").arg(c.accent.red()).arg(c.accent.green()).arg(c.accent.blue());
    const QString radius = QStringLiteral("border-radius: %1px").arg(rounded ? int(look::controls::buttonRadius) : 0);

    QMenu menu;
    menu.addAction(QStringLiteral("Pin"));
    menu.show();
    QVERIFY(menu.styleSheet().contains(QStringLiteral("QMenu::item:selected { background-color: ") + accent));
    QVERIFY(menu.styleSheet().contains(radius));
    QCOMPARE(menu.testAttribute(Qt::WA_TranslucentBackground), rounded);
    menu.hide();

    QComboBox list;
    list.addItems({QStringLiteral("Right"), QStringLiteral("Left")});
    list.show();
    list.showPopup();
    QWidget* popup = list.view()->window();
    QVERIFY(popup != list.window());
    QVERIFY2(popup->styleSheet().contains(radius), qPrintable(popup->styleSheet()));
    list.hidePopup();
  }
};

QTEST_MAIN(TestPopupStyle)
#include "test_popupstyle.moc"
