// Writing items back and the application's paste and copy, against a real store in a
// temporary folder and the in-process clipboard.

#include "app/application.h"
#include "app/capture/capture.h"
#include "app/capture/readclipboard.h"
#include "app/tasks.h"
#include "app/writeback/writeitem.h"
#include "core/files.h"
#include "core/ownwrite.h"
#include "support/logcapture.h"
#include "support/pngwriter.h"
#include "support/testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <atomic>

namespace {

// Each test turns a Content into a stored item with add, writes it back through writeItem or the
// application's paste and copyOnly, and then checks the clipboard, the store order, the log and
// the recorded hide requests. For every data row init opens a new application on a new folder and
// puts known text on the clipboard, and cleanup waits for the tasks before it destroys that
// application. The own-write hash is shared by the whole process and is emptied by take, so init
// discards what an earlier row left there. Only the last test starts the capture; in the others a
// noted hash stays until the test takes it.
struct Content {
  QString kind;
  QString text;
  QString html;
  QStringList files;
  QByteArray png;
};

// The application with its panel replaced by a record of the hide requests.
class PanelRecordingApp : public Application {
public:
  using Application::Application;
  // Replaces the base behaviour entirely and keeps the flag of each call, so a test can check how
  // often the panel was asked to hide as well as whether the focus was to go back.
  void hidePanel(bool restore) override { hides << restore; }
  QList<bool> hides;
};

const QString kPlain = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");
const QString kPng = QStringLiteral("image/png");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");

Content text(const QString& kind, const QString& text, const QString& html = {}) {
  return {kind, text, html, {}, {}};
}

// As the capture reads them on each system: absolute, with its own separators.
#ifdef Q_OS_WIN
const QStringList kFiles = {QStringLiteral("C:\\tmp\\a b.txt"), QString::fromUtf8("C:\\tmp\\été")};
// The URLs of kFiles, index by index, percent-encoded: the space becomes %20 and each é its two
// UTF-8 bytes, %C3%A9. The drive letter follows a third slash because the host part is empty.
const QByteArray kFileUrls[] = {"file:///C:/tmp/a%20b.txt", "file:///C:/tmp/%C3%A9t%C3%A9"};
#else
const QStringList kFiles = {QStringLiteral("/tmp/a b.txt"), QString::fromUtf8("/tmp/été")};
const QByteArray kFileUrls[] = {"file:///tmp/a%20b.txt", "file:///tmp/%C3%A9t%C3%A9"};
#endif

// The clipboard owns the returned data and may drop it at the next change, so ask again after each
// write instead of keeping the pointer.
const QMimeData* clipboard() {
  return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

}  // namespace

// Lets the data tables carry a Content in a QVariant. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Content)

class TestWriteItem : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  // Declared after m_dir so that it is destroyed first, while the folder its store lives in still
  // exists.
  std::unique_ptr<PanelRecordingApp> m_app;
  // Atomic because the decorate callback that counts here may be called from a task's thread.
  std::atomic<int> m_decorations{0};

  // Returns the store's own copy, looked up by the new ID. The copy matters for images: Image is
  // not set here, yet refusesImage finds the file through it.
  ItemPtr add(const Content& c) {
    Item item;
    item.ID = newID();
    item.Kind = c.kind;
    // A file item's text is its paths, one per line, so the text field of a Content of that kind
    // is ignored.
    item.Text = c.kind == kind::Files ? c.files.join(u'\n') : c.text;
    item.HTML = c.html;
    item.Files = c.files;
    item.Created = Timestamp::now();
    // A fixed, non-empty source, so that writeBackIsNotACopy would notice a capture replacing it.
    item.Source = {QStringLiteral("Editor"),
                   QStringLiteral("/usr/bin/editor"),
                   QStringLiteral("/usr/bin/editor"),
                   {},
                   {}};
    // Comes after the content fields are filled, because the hash is computed from the item as it
    // stands, together with the image bytes.
    item.Hash = contentHash(item, c.png);
    const Error e = m_app->store()->Add(item, c.kind == kind::Image ? c.png : QByteArray());
    if (e) qWarning("add: %s", qPrintable(e.message()));
    return m_app->store()->Get(item.ID);
  }

  void setPasteDirect(bool on) {
    m_app->settings()->Update([on](Settings& s) { s.PasteDirect = on; });
  }

private slots:
  // Runs once, after QTEST_MAIN has created the application, so Qt has already chosen its platform
  // and only later lookups of DISPLAY find nothing.
  void initTestCase() {
    // Nothing here may type into a real display.
    qunsetenv("DISPLAY");
  }

  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // One test object serves all rows, so the count has to start again here.
    m_decorations = 0;
    appWiring wiring;
    // Counts the call and hands the source back unchanged, so decorating can be detected without
    // altering any item.
    wiring.decorate = [this](const SourceApp& app) {
      ++m_decorations;
      return app;
    };
    m_app = openTestApp<PanelRecordingApp>(m_dir->path(), std::move(wiring));
    QVERIFY(m_app);
    // A marker: the tests of failing writes recognise an untouched clipboard by this text.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ownWriteHash().take();
  }
  void cleanup() {
    // Tasks may still be using the application, so they must end before it is destroyed.
    tasks::waitForAll();
    m_app.reset();
    QGuiApplication::clipboard()->clear();
  }

  // What each kind and variant offers, in order, byte for byte; the hash is noted as ours.
  void writes_data() {
    QTest::addColumn<Content>("content");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("data");
    const QString words = QString::fromUtf8("Grüße\nzweite Zeile");
    const QString html = QString::fromUtf8("<b>Grüße</b><br>zweite Zeile");
    const QByteArray png = testpng::solid(5, 3, {200, 30, 30, 128});
    // The two file formats differ in their line ends: here "copy" comes first and newlines only
    // separate the lines, while in the URI list below CR LF ends every line, the last included.
    const QByteArray gnome = "copy\n" + kFileUrls[0] + '\n' + kFileUrls[1];
    const QByteArray uris = kFileUrls[0] + "\r\n" + kFileUrls[1] + "\r\n";

    QTest::newRow("text with html") << text(kind::Text, words, html) << false << QStringList{kPlain, kHtml}
                                    << QList<QByteArray>{words.toUtf8(), html.toUtf8()};
    QTest::newRow("text with html, plain")
        << text(kind::Text, words, html) << true << QStringList{kPlain} << QList<QByteArray>{words.toUtf8()};
    QTest::newRow("text without html")
        << text(kind::Text, words) << false << QStringList{kPlain} << QList<QByteArray>{words.toUtf8()};
    QTest::newRow("link with html") << text(kind::Link, QStringLiteral("https://example.com/"),
                                            QStringLiteral("<a href=\"https://example.com/\">example</a>"))
                                    << false << QStringList{kPlain, kHtml}
                                    << QList<QByteArray>{"https://example.com/",
                                                         "<a href=\"https://example.com/\">example</a>"};
    // The outer spaces and the mixed case must survive: the text goes back as it was copied, not
    // in a normalised form.
    QTest::newRow("colour") << text(kind::Color, QStringLiteral(" #a0B1c2 ")) << false << QStringList{kPlain}
                            << QList<QByteArray>{" #a0B1c2 "};
    // Images and files have no plain variant, so both values of plain expect the same formats and
    // bytes.
    for (bool plain : {false, true}) {
      QTest::addRow("image%s", plain ? ", plain" : "")
          << Content{kind::Image, {}, {}, {}, png} << plain << QStringList{kPng} << QList<QByteArray>{png};
      QTest::addRow("files%s", plain ? ", plain" : "")
          << Content{kind::Files, {}, {}, kFiles, {}} << plain << QStringList{kUriList, kGnomeFiles}
          << QList<QByteArray>{uris, gnome};
    }
  }
  void writes() {
    QFETCH(Content, content);
    QFETCH(bool, plain);
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, data);
    const ItemPtr item = add(content);
    QVERIFY(item);

    const Error e = writeItem(*m_app->store(), *item, plain);
    QVERIFY2(!e, qPrintable(e.message()));
    QCOMPARE(ownWriteHash().take(), item->Hash);
    const QMimeData* mime = clipboard();
    QVERIFY(mime);
    // Compares the order too: a reader that takes the first format it understands depends on it.
    QCOMPARE(mime->formats(), formats);
    for (qsizetype i = 0; i < formats.size(); ++i) QCOMPARE(mime->data(formats[i]), data[i]);
    if (content.kind == kind::Files) {
      QStringList paths;
      // QUrl gives forward slashes on every system, while kFiles has backslashes on Windows.
      for (const QUrl& url : mime->urls()) paths << QDir::toNativeSeparators(url.toLocalFile());
      QCOMPARE(paths, kFiles);
    }
    // The plain variant leaves the stored HTML alone.
    QCOMPARE(m_app->store()->Get(item->ID)->HTML, content.html);
  }

  // An image file that is gone, empty or not a whole PNG is refused; the clipboard keeps
  // what it had, while the hash is noted all the same (the next change empties it).
  void refusesImage_data() {
    QTest::addColumn<QByteArray>("file");  // null: the file is deleted
    QTest::addColumn<QString>("error");
    const QByteArray png = testpng::solid(64, 64, {10, 20, 30, 255});
    QTest::newRow("missing") << QByteArray() << QStringLiteral("no such file");
    // Empty but not null, which is how refusesImage tells an empty file from a deleted one.
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("the image file is empty");
    QTest::newRow("not a png") << QByteArray("GIF89a\x01\x00\x01\x00") << QStringLiteral("not a valid PNG");
    // Half of the file still begins with the PNG signature, so a check of the first bytes alone
    // would let it through.
    QTest::newRow("truncated png") << png.left(png.size() / 2) << QStringLiteral("not a valid PNG");
  }
  void refusesImage() {
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    // Stored as a valid image and spoiled afterwards, so the refusal has to come from writeItem
    // reading the file, not from Add.
    const ItemPtr item = add({kind::Image, {}, {}, {}, testpng::solid(4, 4, {1, 2, 3, 255})});
    QVERIFY(item);
    const QString path = m_app->store()->imagePath(item->Image);
    if (file.isNull()) {
      QVERIFY(QFile::remove(path));
    } else {
      QVERIFY(!files::writeFile(path, file));
    }

    const Error e = writeItem(*m_app->store(), *item, false);
    QVERIFY(e);
    QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    QCOMPARE(ownWriteHash().take(), item->Hash);
    QCOMPARE(clipboard()->text(), QStringLiteral("before"));
  }

  // paste and copyOnly write, move the item to the top and hide the panel giving the
  // focus back; only paste with direct pasting on would type (which, without a display,
  // would log "vellumbox: paste: ...").
  void pasteAndCopy_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("pasteDirect");
    QTest::addColumn<QStringList>("formats");
    QTest::newRow("paste, direct pasting off") << "paste" << false << QStringList{kPlain, kHtml};
    QTest::newRow("paste plain, direct pasting off") << "plain" << false << QStringList{kPlain};
    QTest::newRow("copy, direct pasting on") << "copy" << true << QStringList{kPlain, kHtml};
  }
  void pasteAndCopy() {
    QFETCH(QString, operation);
    QFETCH(bool, pasteDirect);
    QFETCH(QStringList, formats);
    setPasteDirect(pasteDirect);
    const ItemPtr chosen = add(text(kind::Text, QStringLiteral("chosen"), QStringLiteral("<i>chosen</i>")));
    // Added second, so chosen starts below it and has to move up to pass the order check.
    add(text(kind::Text, QStringLiteral("newer")));
    QTest::qWait(2);  // Created must visibly move on

    LogCapture log;
    if (operation == u"copy") {
      m_app->copyOnly(chosen);
    } else {
      m_app->paste(chosen, operation == u"plain");
    }
    tasks::waitForAll();
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(clipboard()->formats(), formats);
    QCOMPARE(clipboard()->text(), QStringLiteral("chosen"));
    const QList<ItemPtr> items = m_app->store()->Search({});
    // Still two items: chosen was moved, not added again.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->ID, chosen->ID);
    // chosen still points to the item as it was before the paste, so its old time can be compared
    // with the new one in the store.
    QVERIFY(chosen->Created.before(items[0]->Created));
    QCOMPARE(m_app->hides, QList<bool>{true});
  }

  // A write that fails logs the error and changes nothing else: the panel stays, the item
  // keeps its place and its time.
  void failedWriteChangesNothing_data() {
    QTest::addColumn<bool>("copyOnly");
    QTest::newRow("paste") << false;
    QTest::newRow("copy") << true;
  }
  void failedWriteChangesNothing() {
    QFETCH(bool, copyOnly);
    const ItemPtr image = add({kind::Image, {}, {}, {}, testpng::solid(4, 4, {1, 2, 3, 255})});
    add(text(kind::Text, QStringLiteral("newer")));
    const QString path = m_app->store()->imagePath(image->Image);
    QVERIFY(QFile::remove(path));
    // Taken after the file is removed and before the operation, so any difference later comes from
    // the failed write.
    const QList<ItemPtr> before = m_app->store()->Search({});

    LogCapture log;
    if (copyOnly) {
      m_app->copyOnly(image);
    } else {
      m_app->paste(image, false);
    }
    tasks::waitForAll();
    // Exactly one line, with the same "copy" prefix for both operations; paste adds no message
    // about typing after the failed write.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("vellumbox: copy: open %1: no such file").arg(QDir::toNativeSeparators(path))});
    QCOMPARE(m_app->store()->Search({}), before);
    QCOMPARE(m_app->hides, QList<bool>());
    QCOMPARE(clipboard()->text(), QStringLiteral("before"));
  }

  // The clipboard change a paste causes is recognised as our own: no second item, the
  // item keeps its source, and the capture neither decorates nor announces it.
  void writeBackIsNotACopy_data() {
    QTest::addColumn<Content>("content");
    QTest::addColumn<bool>("plain");
    QTest::newRow("text with html") << text(kind::Text, QStringLiteral("words"), QStringLiteral("<b>w</b>"))
                                    << false;
    QTest::newRow("text with html, plain")
        << text(kind::Text, QStringLiteral("words"), QStringLiteral("<b>w</b>")) << true;
    QTest::newRow("link") << text(kind::Link, QStringLiteral("https://example.com/a")) << false;
    QTest::newRow("image") << Content{kind::Image, {}, {}, {}, testpng::solid(7, 2, {9, 9, 9, 255})} << false;
    QTest::newRow("files") << Content{kind::Files, {}, {}, kFiles, {}} << false;
  }
  void writeBackIsNotACopy() {
    QFETCH(Content, content);
    QFETCH(bool, plain);
    setPasteDirect(false);
    // The capture must be listening before the paste changes the clipboard. add touches only the
    // store, so it causes no change to capture.
    startCapture(*m_app);
    const ItemPtr chosen = add(content);
    add(text(kind::Text, QStringLiteral("newer")));

    m_app->paste(chosen, plain);
    tasks::waitForAll();
    const QList<ItemPtr> items = m_app->store()->Search({});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->ID, chosen->ID);
    QCOMPARE(items[0]->Source, chosen->Source);
    QCOMPARE(m_decorations.load(), 0);
    // Empty because the capture has taken the hash on seeing the change; in writes, where no
    // capture runs, the same call still returns the item's hash.
    QCOMPARE(ownWriteHash().take(), QString());
    // Stops the capture while the application it was started on still exists; cleanup destroys
    // that next.
    stopCapture(*m_app);
  }
};

QTEST_MAIN(TestWriteItem)
#include "test_writeitem.moc"
