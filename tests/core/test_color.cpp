/*
 * Builds images in memory, as PNG through testpng but for one GIF, and compares the single colour
 * that dominantColor picks from each; hsl and hslHex are checked apart with plain numbers. The
 * helpers place pixels to suit the sampling step of dominantColor, so a new step or threshold
 * there changes which rows hold. The slots share their names with the functions they test, hence
 * the leading :: in the calls.
 */
#include "core/color.h"
#include "support/pngwriter.h"

#include <QTest>

using testpng::Rgba;

namespace {

// Expected when an image decodes but no colour in it counts enough; bytes that do not decode give
// an empty string instead.
const QString kGrey = QStringLiteral("#5b6472");
// Pure red with its saturation held at 0.85: at lightness 0.5 the channels are 0.925 and 0.075,
// which times 255 round to 236 (ec) and 19 (13).
const QString kRed = QStringLiteral("#ec1313");
const Rgba kRedPx{255, 0, 0, 255};
const Rgba kGreenPx{0, 255, 0, 255};
const Rgba kGreyPx{128, 128, 128, 255};
const Rgba kClear{0, 0, 0, 0};

// A 128x128 grey icon with n of its sampled pixels (every second one) painted red.
QByteArray greyWithRedSamples(int n) {
  std::vector<Rgba> px(128 * 128, kGreyPx);
  // Sample i lies in row (i / 64) * 2 and column (i % 64) * 2: sample 65 is at row 2, column 2,
  // index 258. There are 64 x 64 samples, so n must not exceed 4,096 or the index leaves the
  // vector.
  for (int i = 0; i < n; ++i) px[std::size_t((i / 64) * 2 * 128 + (i % 64) * 2)] = kRedPx;
  return testpng::encode(128, 128, px);
}

// width x 2 pixels, transparent but for the odd columns.
QByteArray redOddColumns(int width) {
  std::vector<Rgba> px(std::size_t(width * 2), kClear);
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < width; x += 2) px[std::size_t(y * width + x)] = kRedPx;
  return testpng::encode(width, 2, px);
}

// Left half red, right half green: two buckets of equal weight.
QByteArray halfRedHalfGreen(int greenColumns) {
  std::vector<Rgba> px(64 * 64);
  // Green starts at column 64 - greenColumns: 32 splits the image evenly, 34 leaves 30 red columns
  // against 34 green ones.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px[std::size_t(y * 64 + x)] = x < 64 - greenColumns ? kRedPx : kGreenPx;
  return testpng::encode(64, 64, px);
}

// A 1x1 GIF whose one palette entry is pure red.
const QByteArray kRedGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);

// The tolerance is absolute, so it also works where the expected value is 0, and it absorbs the
// rounding of thirds and sixths.
bool near(double a, double b) {
  return qAbs(a - b) < 1e-9;
}

}  // namespace

class TestColor : public QObject {
  Q_OBJECT

private slots:
  void dominantColor_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("not an image") << QByteArray("GIF89a but not really") << QString();
    // 40 bytes hold the PNG signature (8) and the whole header chunk (25) but no pixel data, so
    // the size is readable and the picture is not.
    QTest::newRow("truncated png") << testpng::solid(16, 16, kRedPx).left(40) << QString();
    QTest::newRow("transparent") << testpng::solid(128, 128, kClear) << kGrey;
    QTest::newRow("grey") << testpng::solid(128, 128, kGreyPx) << kGrey;
    QTest::newRow("pure red") << testpng::solid(128, 128, kRedPx) << kRed;
    QTest::newRow("red gif") << kRedGif << kRed;
    // Alpha must exceed 0xBFFF in 16-bit premultiplied terms: 8-bit 191 does not, 192 does.
    QTest::newRow("alpha 191 skipped") << testpng::solid(32, 32, {255, 0, 0, 191}) << kGrey;
    QTest::newRow("alpha 192 counted") << testpng::solid(32, 32, {255, 0, 0, 192}) << kRed;
    // 4,096 samples: 80 red weigh 80 < 0.02 x 4,016 grey; 81 weigh more than 0.02 x 4,015.
    QTest::newRow("colourful under 2%") << greyWithRedSamples(80) << kGrey;
    QTest::newRow("colourful over 2%") << greyWithRedSamples(81) << kRed;
    // 96 wide samples every second column from the first, so the odd ones are never seen.
    QTest::newRow("step 2 skips odd columns") << redOddColumns(96) << kGrey;
    QTest::newRow("step 1 under 96 wide") << redOddColumns(95) << kRed;
    QTest::newRow("equal weights: lower hue wins") << halfRedHalfGreen(32) << kRed;
    QTest::newRow("heavier hue wins") << halfRedHalfGreen(34) << QStringLiteral("#13ec13");
    // Lightness 0.25 is raised to 0.36 and saturation 1 lowered to 0.85: the channels 0.666 and
    // 0.054 give 170 (aa) and 14 (0e).
    QTest::newRow("dark red lightened")
        << testpng::solid(8, 8, {128, 0, 0, 255}) << QStringLiteral("#aa0e0e");
    // Saturation rises from 0.444 to 0.45 and lightness falls from 0.82 to 0.5: 0.725 and 0.275
    // give 185 (b9) and 70 (46).
    QTest::newRow("pale red: both clamps")
        << testpng::solid(8, 8, {230, 190, 190, 255}) << QStringLiteral("#b94646");
  }

  void dominantColor() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(::dominantColor(bytes), expected);
  }

  void hsl_data() {
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("l");
    // QTest checks each cell's type against its column at run time, so a plain 0 instead of 0.0
    // would stop the program.
    QTest::newRow("black") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("white") << 1.0 << 1.0 << 1.0 << 0.0 << 0.0 << 1.0;
    QTest::newRow("red") << 1.0 << 0.0 << 0.0 << 0.0 << 1.0 << 0.5;
    QTest::newRow("green") << 0.0 << 1.0 << 0.0 << 1.0 / 3 << 1.0 << 0.5;
    QTest::newRow("blue") << 0.0 << 0.0 << 1.0 << 2.0 / 3 << 1.0 << 0.5;
    // (g - b) / d is -0.5 here; adding 6 before dividing by 6 keeps the hue from going negative.
    QTest::newRow("red max, green < blue") << 1.0 << 0.0 << 0.5 << 5.5 / 6 << 1.0 << 0.5;
    // Here 0.3 / (2 - 1.5) gives 0.6; in the dark row below, 0.2 / 0.6 gives 1/3.
    QTest::newRow("light: d / (2 - max - min)") << 0.9 << 0.6 << 0.6 << 0.0 << 0.6 << 0.75;
    QTest::newRow("dark: d / (max + min)") << 0.4 << 0.2 << 0.2 << 0.0 << 1.0 / 3 << 0.3;
  }

  void hsl() {
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);
    QFETCH(double, h);
    QFETCH(double, s);
    QFETCH(double, l);
    const Hsl c = ::hsl(r, g, b);
    QVERIFY2(near(c.h, h) && near(c.s, s) && near(c.l, l),
             qPrintable(QStringLiteral("%1 %2 %3").arg(c.h).arg(c.s).arg(c.l)));
  }

  void hslHex_data() {
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("l");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clamped red") << 0.0 << 0.85 << 0.5 << kRed;
    QTest::newRow("hue 1 wraps to red") << 1.0 << 0.85 << 0.5 << kRed;
    QTest::newRow("clamped green") << 1.0 / 3 << 0.85 << 0.5 << QStringLiteral("#13ec13");
    QTest::newRow("grey: 127.5 rounds up") << 0.0 << 0.0 << 0.5 << QStringLiteral("#808080");
    QTest::newRow("dark cyan") << 0.5 << 1.0 << 0.25 << QStringLiteral("#008080");
    QTest::newRow("black") << 0.3 << 1.0 << 0.0 << QStringLiteral("#000000");
    QTest::newRow("white") << 0.7 << 1.0 << 1.0 << QStringLiteral("#ffffff");
  }

  void hslHex() {
    QFETCH(double, h);
    QFETCH(double, s);
    QFETCH(double, l);
    QFETCH(QString, expected);
    QCOMPARE(::hslHex(h, s, l), expected);
  }
};

// No application object is created, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(TestColor)
#include "test_color.moc"
