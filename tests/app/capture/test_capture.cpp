// The capture pipeline against a real store and settings file in a temporary folder and
// the in-process clipboard.

#include "app/application.h"
#include "app/capture/capture.h"
#include "app/capture/readclipboard.h"
#include "app/tasks.h"
#include "core/ownwrite.h"
#include "support/pngwriter.h"
#include "support/testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <atomic>

namespace {

// What a copy offers, by representation.
struct Offer {
  QList<QUrl> urls;
  QByteArray gnomeFiles;
  QString text;
  bool hasText = false;
  QString html;
  QByteArray png;
  QStringList markers;
};

QMimeData* mimeOf(const Offer& offer) {
  auto* mime = new QMimeData;
  if (!offer.urls.isEmpty()) mime->setUrls(offer.urls);
  if (!offer.gnomeFiles.isEmpty())
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), offer.gnomeFiles);
  if (offer.hasText) mime->setText(offer.text);
  if (!offer.html.isNull()) mime->setHtml(offer.html);
  if (!offer.png.isEmpty()) mime->setData(QStringLiteral("image/png"), offer.png);
  for (const QString& marker : offer.markers) mime->setData(marker, "1");
  return mime;
}

}  // namespace

Q_DECLARE_METATYPE(Offer)
Q_DECLARE_METATYPE(SourceApp)

class TestCapture : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<Application> m_app;
  std::atomic<int> m_decorations{0};
  bool m_slowFirst = false;  // the first decoration takes longest
  SourceApp m_frontmost;

  // Puts the offer on the clipboard and waits for the capture task it starts.
  void copy(const Offer& offer) {
    QGuiApplication::clipboard()->setMimeData(mimeOf(offer));
    tasks::waitForAll();
  }

private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_decorations = 0;
    m_slowFirst = false;
    m_frontmost = {QStringLiteral("Editor"),
                   QStringLiteral("/usr/bin/editor"),
                   QStringLiteral("/usr/bin/editor"),
                   {},
                   {}};
    appWiring wiring;
    wiring.frontmostApp = [this] { return m_frontmost; };
    wiring.decorate = [this](const SourceApp& app) {
      if (m_decorations++ == 0 && m_slowFirst) QThread::msleep(300);
      SourceApp decorated = app;
      decorated.Icon = QStringLiteral("0123456789abcdef.png");
      decorated.Color = QStringLiteral("#ec1313");
      return decorated;
    };
    m_app = openTestApp(m_dir->path(), std::move(wiring));
    QVERIFY(m_app);
    startCapture(*m_app);
    ownWriteHash().take();
  }
  void cleanup() {
    tasks::waitForAll();
    m_app.reset();
    QGuiApplication::clipboard()->clear();
  }

  // Copies whose capture tasks overlap are added in the order they were made, even when the
  // first one's task takes longest.
  void addedInOrder() {
    m_slowFirst = true;
    const QStringList texts = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (const QString& text : texts) {
      const std::unique_ptr<QMimeData> mime(mimeOf({{}, {}, text, true, {}, {}, {}}));
      clipboardChanged(*m_app, mime.get());
    }
    tasks::waitForAll();
    QStringList recorded;
    for (const ItemPtr& item : m_app->store()->Search({})) recorded.prepend(item->Text);
    QCOMPARE(recorded, texts);
  }

  // Files win over text, text over an image; blank text falls through to the image, and
  // without one nothing is recorded.
  void readOrder_data() {
    QTest::addColumn<Offer>("offer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    const QByteArray png = testpng::solid(3, 2, {255, 0, 0, 255});
    const QList<QUrl> files = {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))};
    QTest::newRow("files and text") << Offer{files, {}, QStringLiteral("t"), true, {}, {}, {}} << kind::Files
                                    << "/tmp/a b.txt\n/tmp/c.txt";
    QTest::newRow("gnome file list") << Offer{{}, "copy\nfile:///tmp/x%20y\nfile:///tmp/z\n",
                                              {}, false,
                                              {}, {},
                                              {}}
                                     << kind::Files << "/tmp/x y\n/tmp/z";
    QTest::newRow("only remote urls, with text") << Offer{{QUrl(QStringLiteral("https://example.com/"))},
                                                          {},
                                                          QStringLiteral("https://example.com/"),
                                                          true,
                                                          {},
                                                          {},
                                                          {}}
                                                 << kind::Link << "https://example.com/";
    // Files are local files by an absolute path: anything else is no file list.
    const QList<QUrl> local = {QUrl(QStringLiteral("file://localhost/tmp/a")),
                               QUrl(QStringLiteral("file:///tmp/b"))};
    QTest::newRow("localhost and no host")
        << Offer{local, {}, QStringLiteral("t"), true, {}, {}, {}} << kind::Files << "/tmp/a\n/tmp/b";
    QList<QUrl> notFiles = {QUrl(QStringLiteral("file:rel/b")), QUrl::fromEncoded("file:///tmp/a%00b")};
#ifdef Q_OS_WIN
    // A server's share, as Explorer offers files copied from one.
    QTest::newRow("network share") << Offer{{QUrl(QStringLiteral("file://server/share/a"))}, {}, QStringLiteral("t"),
                                            true, {}, {}, {}}
                                   << kind::Files << "\\\\server\\share\\a";
#else
    notFiles << QUrl(QStringLiteral("file://server/share/a"));
    QTest::newRow("gnome list with a remote host")
        << Offer{{}, "copy\nfile://server/x\n", QStringLiteral("t"), true, {}, {}, {}} << kind::Text << "t";
#endif
    for (const QUrl& url : notFiles)
      QTest::newRow(qPrintable(QStringLiteral("not a file: %1").arg(url.toString())))
          << Offer{{url}, {}, QStringLiteral("t"), true, {}, {}, {}} << kind::Text << "t";
    QTest::newRow("text and image") << Offer{{}, {}, QStringLiteral(" #fff "), true, {}, png, {}}
                                    << kind::Color << " #fff ";
    QTest::newRow("blank text and image")
        << Offer{{}, {}, QStringLiteral(" \n\t"), true, {}, png, {}} << kind::Image << "";
    QTest::newRow("blank text only") << Offer{{}, {}, QStringLiteral("  \n "), true, {}, {}, {}} << QString()
                                     << "";
    QTest::newRow("damaged png") << Offer{{}, {}, {}, false, {}, "\x89PNG garbage", {}} << QString() << "";
    QTest::newRow("html without text")
        << Offer{{}, {}, {}, false, QStringLiteral("<b>x</b>"), {}, {}} << QString() << "";
  }
  void readOrder() {
    QFETCH(Offer, offer);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    std::unique_ptr<QMimeData> mime(mimeOf(offer));
    const std::optional<ClipboardRead> read = readClipboard(mime.get(), mime->formats());
    QCOMPARE(read.has_value(), !kind.isNull());
    if (!read) return;
    QCOMPARE(read->item.Kind, kind);
    // File paths come back with the system's separators.
    QCOMPARE(read->item.Text, kind == kind::Files ? QDir::toNativeSeparators(text) : text);
    QCOMPARE(read->image.isEmpty(), kind != kind::Image);
    if (kind == kind::Image) {
      QCOMPARE(read->item.Width, 3);
      QCOMPARE(read->item.Height, 2);
    }
  }

  // Through the real clipboard: text with its HTML, and the digest is the text's.
  void recordsTextWithHtml() {
    copy({{}, {}, QStringLiteral("hello"), true, QStringLiteral("<b>hello</b>"), {}, {}});
    const QList<ItemPtr> items = m_app->store()->Search({});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->Kind, kind::Text);
    QCOMPARE(items[0]->HTML, QStringLiteral("<b>hello</b>"));
    QCOMPARE(items[0]->Hash, hashOf(kind::Text, "hello"));
    QCOMPARE(items[0]->ID.size(), 28);
    QCOMPARE(items[0]->Source.Color, QStringLiteral("#ec1313"));
  }

  // A file list and the same paths copied as text are different content: two items, each
  // found again by its own repeated copy.
  void fileListAndItsPathText() {
    const QString path = QStringLiteral("/tmp/report.txt");
    copy({{QUrl::fromLocalFile(path)}, {}, {}, false, {}, {}, {}});
    copy({{}, {}, path, true, {}, {}, {}});
    QList<ItemPtr> items = m_app->store()->Search({});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->Kind, kind::Text);
    QCOMPARE(items[1]->Kind, kind::Files);
    QCOMPARE(items[1]->Text, QDir::toNativeSeparators(path));
    QCOMPARE(items[1]->Hash, hashOf(QStringLiteral("files"), QDir::toNativeSeparators(path).toUtf8()));
    QCOMPARE(items[0]->Hash, hashOf(QStringLiteral("text"), path.toUtf8()));

    copy({{QUrl::fromLocalFile(path)}, {}, {}, false, {}, {}, {}});
    items = m_app->store()->Search({});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->Kind, kind::Files);
  }

  // A concealed copy records nothing and forgets a pending own write-back, so the same
  // text copied afterwards by the user is a copy of theirs, decorated with its source.
  void concealedForgetsOwnWrite() {
    ownWriteHash().set(hashOf(kind::Text, "secret"));
    copy(
        {{}, {}, QStringLiteral("secret"), true, {}, {}, {QStringLiteral("org.nspasteboard.ConcealedType")}});
    QCOMPARE(m_app->store()->Len(), 0);
    QCOMPARE(ownWriteHash().take(), QString());

    copy({{}, {}, QStringLiteral("secret"), true, {}, {}, {}});
    QCOMPARE(m_app->store()->Len(), 1);
    QCOMPARE(m_app->store()->Search({})[0]->Source.Name, QStringLiteral("Editor"));
    QCOMPARE(m_decorations.load(), 1);
  }

  // The change our own write causes moves the item to the top and keeps its source,
  // without decorating the application that happens to be in front.
  void ownWriteKeepsSource() {
    copy({{}, {}, QStringLiteral("first"), true, {}, {}, {}});
    copy({{}, {}, QStringLiteral("second"), true, {}, {}, {}});
    const ItemPtr first = m_app->store()->Search({})[1];
    QCOMPARE(first->Text, QStringLiteral("first"));

    m_frontmost = {
        QStringLiteral("Other"), QStringLiteral("/usr/bin/other"), QStringLiteral("/usr/bin/other"), {}, {}};
    ownWriteHash().set(first->Hash);
    copy({{}, {}, QStringLiteral("first"), true, {}, {}, {}});
    QCOMPARE(m_decorations.load(), 2);
    QCOMPARE(ownWriteHash().take(), QString());
    const QList<ItemPtr> items = m_app->store()->Search({});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->ID, first->ID);
    QCOMPARE(items[0]->Source, first->Source);
  }

  // An application is excluded by its Path even when the entry's ID differs.
  void excludedByPath() {
    m_app->settings()->Update([](Settings& s) {
      s.ExcludedApps = {
          {QStringLiteral("Editor"), QStringLiteral("something else"), QStringLiteral("/usr/bin/editor")}};
    });
    copy({{}, {}, QStringLiteral("kept out"), true, {}, {}, {}});
    QCOMPARE(m_app->store()->Len(), 0);
    QCOMPARE(m_decorations.load(), 0);

    m_frontmost = {
        QStringLiteral("Other"), QStringLiteral("/usr/bin/other"), QStringLiteral("/usr/bin/other"), {}, {}};
    copy({{}, {}, QStringLiteral("let in"), true, {}, {}, {}});
    QCOMPARE(m_app->store()->Len(), 1);
  }

  void excludedByRule_data() {
    QTest::addColumn<SourceApp>("source");
    QTest::addColumn<bool>("excluded");
    const QString id = QStringLiteral("/opt/keys/keys"), path = QStringLiteral("/opt/Keys/keys");
    QTest::newRow("same ID") << SourceApp{{}, id, QStringLiteral("/elsewhere"), {}, {}} << true;
    QTest::newRow("same Path, other ID") << SourceApp{{}, QStringLiteral("x"), path, {}, {}} << true;
    QTest::newRow("Path differs in case only") << SourceApp{{}, {}, id, {}, {}} << false;
    QTest::newRow("same name only") << SourceApp{QStringLiteral("Keys"), {}, {}, {}, {}} << false;
    QTest::newRow("empty") << SourceApp{} << false;
  }
  void excludedByRule() {
    QFETCH(SourceApp, source);
    QFETCH(bool, excluded);
    const QList<ExcludedApp> list = {
        {QStringLiteral("Keys"), QStringLiteral("/opt/keys/keys"), QStringLiteral("/opt/Keys/keys")},
        {QStringLiteral("Keys"), {}, {}}};
    QCOMPARE(excludedBy(source, list), excluded);
  }
};

QTEST_MAIN(TestCapture)
#include "test_capture.moc"
