// A monitor's work area from the docks' struts: each edge a strut reaches into, only
// along the part of the edge it covers, and on the monitor it touches.

#include "system/workarea_x11.h"

#include <QTest>

using sys::PixelRect;
using sys::x11::Strut;

Q_DECLARE_METATYPE(PixelRect)
Q_DECLARE_METATYPE(std::vector<Strut>)

namespace {

// left, right, top, bottom and the twelve-number form's ranges.
Strut strut(std::initializer_list<std::uint32_t> v) {
  Strut s;
  std::copy(v.begin(), v.end(), s.v);
  return s;
}

}  // namespace

class TestWorkArea : public QObject {
  Q_OBJECT

private slots:
  void fromStruts_data() {
    QTest::addColumn<PixelRect>("monitor");
    QTest::addColumn<std::vector<Strut>>("struts");
    QTest::addColumn<PixelRect>("expected");
    // Two 1280 × 800 monitors side by side under one 2560 × 800 root.
    const PixelRect a{0, 0, 1280, 800}, b{1280, 0, 1280, 800};
    const Strut topOfB = strut({0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1280, 2559});  // wrong range: bottom's
    const Strut dockTopB = strut({0, 0, 24, 0, 0, 0, 0, 0, 1280, 2559, 0, 0});
    const Strut dockBottomA = strut({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1279});
    const Strut rightEdge = strut({0, 40, 0, 0, 0, 0, 0, 799, 0, 0, 0, 0});
    const Strut leftEdge = strut({50, 0, 0, 0, 0, 799, 0, 0, 0, 0, 0, 0});
    QTest::newRow("no struts") << b << std::vector<Strut>{} << b;
    QTest::newRow("top dock on b") << b << std::vector<Strut>{dockTopB} << PixelRect{1280, 24, 1280, 776};
    QTest::newRow("top dock on b, seen from a") << a << std::vector<Strut>{dockTopB} << a;
    QTest::newRow("bottom dock on a") << a << std::vector<Strut>{dockBottomA} << PixelRect{0, 0, 1280, 770};
    QTest::newRow("range outside the edge") << b << std::vector<Strut>{topOfB} << b;
    QTest::newRow("right edge of the root")
        << b << std::vector<Strut>{rightEdge} << PixelRect{1280, 0, 1240, 800};
    QTest::newRow("right edge, other monitor") << a << std::vector<Strut>{rightEdge} << a;
    QTest::newRow("left edge") << a << std::vector<Strut>{leftEdge} << PixelRect{50, 0, 1230, 800};
    QTest::newRow("several, the largest wins")
        << b << std::vector<Strut>{dockTopB, strut({0, 0, 30, 0, 0, 0, 0, 0, 2000, 2100, 0, 0})}
        << PixelRect{1280, 30, 1280, 770};
    QTest::newRow("nothing left") << a << std::vector<Strut>{strut({1280, 0, 0, 0, 0, 799})} << a;
  }
  void fromStruts() {
    QFETCH(PixelRect, monitor);
    QFETCH(std::vector<Strut>, struts);
    QFETCH(PixelRect, expected);
    const PixelRect got = sys::x11::workAreaFromStruts(monitor, 2560, 800, struts);
    QVERIFY2(got == expected,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x).arg(got.y).arg(got.width).arg(got.height)));
  }
};

QTEST_GUILESS_MAIN(TestWorkArea)
#include "test_workarea_x11.moc"
