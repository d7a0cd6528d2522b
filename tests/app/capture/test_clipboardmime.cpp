// The seam's reading presented to readClipboard: what Windows builds capture from. The
// reads are faked here; tests/windows reads the real Win32 clipboard through the seam.

#include "app/capture/clipboardmime.h"
#include "app/capture/readclipboard.h"
#include "support/pngwriter.h"

#include <QDir>
#include <QTest>

namespace {

// What the seam reports: the listed names, and each read (absent: unreadable).
struct Offer {
  // Names and contents are set apart on purpose, so a row can list a format that fails to read, or
  // hold content that is not listed.
  QStringList formats;
  std::optional<QStringList> files;
  std::optional<QString> text;
  std::optional<QString> html;
  std::optional<QByteArray> png;
};

// Each function captures its own copy of the offer, so the reader stays valid after a temporary
// offer is gone. The order is files, text, HTML, PNG, after the format names.
ClipboardReader readerOf(const Offer& offer) {
  return {[offer] { return offer.formats; }, [offer] { return offer.files; }, [offer] { return offer.text; },
          [offer] { return offer.html; }, [offer] { return offer.png; }};
}

const QString kFiles = QStringLiteral("text/uri-list"), kText = QStringLiteral("text/plain"),
              kHtml = QStringLiteral("text/html"), kPng = QStringLiteral("image/png");

}  // namespace

// Lets QTest carry an Offer through addColumn() and QFETCH.
Q_DECLARE_METATYPE(Offer)

class TestClipboardMime : public QObject {
  Q_OBJECT

private slots:
  void read_data() {
    QTest::addColumn<Offer>("offer");
    QTest::addColumn<QString>("kind");  // empty: nothing recorded
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("width");

    // Deliberately unsorted, with '#', "%20" and accented letters: a path handled as a raw URL
    // would lose its fragment or turn "%20" into a blank.
    const QStringList paths = {QStringLiteral("/tmp/b/second #1.txt"),
                               QStringLiteral("/tmp/\u00e9t\u00e9/a%20b"), QStringLiteral("/first")};
    // Recorded with the system's own separators.
    QStringList native;
    for (const QString& path : paths) native << QDir::toNativeSeparators(path);
    const QByteArray png = testpng::solid(3, 2, {0, 0, 255, 255});
    // The paths are expected twice, joined by line breaks as the text and as a list in their given
    // order.
    QTest::newRow("files before text") << Offer{{kFiles, kText}, paths, QStringLiteral("names"), {}, {}}
                                       << "files" << native.join(u'\n') << QString() << native << 0;
    // A listed format whose read gives nullopt does not end the reading; the next kind gets its
    // turn.
    QTest::newRow("unreadable files, then text")
        << Offer{{kFiles, kText}, std::nullopt, QStringLiteral("words"), {}, {}} << "text"
        << "words" << QString() << QStringList() << 0;
    QTest::newRow("text with its html")
        << Offer{{kText, kHtml}, {}, QStringLiteral("https://example.com/x"), QStringLiteral("<a>x</a>"), {}}
        << "link"
        << "https://example.com/x"
        << "<a>x</a>" << QStringList() << 0;
    // Losing the HTML costs only the HTML: the text is still recorded, and its kind is still
    // worked out.
    QTest::newRow("html that cannot be read")
        << Offer{{kText, kHtml}, {}, QStringLiteral("#a1b2c3"), std::nullopt, {}} << "color"
        << "#a1b2c3" << QString() << QStringList() << 0;
    // The expected width of 3 comes from the 3 by 2 PNG above; rows without an image expect 0.
    QTest::newRow("blank text, then the image") << Offer{{kText, kPng}, {}, QStringLiteral(" \n\t"), {}, png}
                                                << "image" << QString() << QString() << QStringList() << 3;
    QTest::newRow("unreadable text, then the image")
        << Offer{{kText, kPng}, {}, std::nullopt, {}, png} << "image" << QString() << QString()
        << QStringList() << 3;
    QTest::newRow("bytes that are no PNG") << Offer{{kPng}, {}, {}, {}, QByteArray("GIF89a....")} << QString()
                                           << QString() << QString() << QStringList() << 0;
    // Files, text and image could all be read here, yet nothing is recorded, because the listed
    // names decide what is asked for.
    QTest::newRow("read but not listed")
        << Offer{{QStringLiteral("Some Format")}, paths, QStringLiteral("x"), {}, png} << QString()
        << QString() << QString() << QStringList() << 0;
  }

  void read() {
    QFETCH(Offer, offer);
    QFETCH(QString, kind);
    ClipboardMime mime(readerOf(offer));
    const std::optional<ClipboardRead> read = readClipboard(&mime, mime.formats());
    // An empty kind in the row means that no result is expected, and the remaining checks would
    // then have nothing to look at.
    QCOMPARE(read.has_value(), !kind.isEmpty());
    if (!read) return;
    QCOMPARE(read->item.Kind, kind);
    // QTEST takes the expected value from the row's column of that name.
    QTEST(read->item.Text.toString(), "text");
    QTEST(read->item.HTML.toString(), "html");
    QTEST(read->item.Files, "files");
    QFETCH(int, width);
    QCOMPARE(read->item.Width, width);
    // The PNG must come through byte for byte, not encoded again.
    if (kind == QLatin1String("image")) QCOMPARE(read->image, *offer.png);
  }

  // The image is encoded by the seam when read: once per change, however often asked.
  void eachReadOncePerChange() {
    int reads = 0;
    ClipboardReader reader = readerOf(Offer{{kPng}, {}, {}, {}, testpng::solid(2, 2, {0, 0, 255, 255})});
    // Replaces the PNG read with one that counts its calls; `reads` outlives the reader, which
    // holds it by reference.
    reader.png = [&reads] {
      ++reads;
      return std::optional<QByteArray>(testpng::solid(2, 2, {0, 0, 255, 255}));
    };
    ClipboardMime mime(reader);
    // The first call reads and the second must be answered from what was kept, so the count stays
    // at 1.
    QVERIFY(!mime.data(kPng).isEmpty());
    QVERIFY(!mime.data(kPng).isEmpty());
    QCOMPARE(reads, 1);
    // Stands for a clipboard change: what was kept is dropped, and the next request reads again,
    // making 2.
    mime.refresh();
    QVERIFY(!mime.data(kPng).isEmpty());
    QCOMPARE(reads, 2);
  }
};

QTEST_MAIN(TestClipboardMime)
#include "test_clipboardmime.moc"
