// The source application and window icons against a real X server (a private Xvfb; the
// test skips where Xvfb or xclip is missing).

#include "app/capture/shellicon.h"
#include "app/capture/sourceapp.h"
#include "support/xvfbserver.h"
#include "system/system.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A client of our own, to own selections, make windows and set root properties as a
// window manager would.
class Client {
public:
  // Builds a connection with its own event queue and finds the root of the default screen. The
  // null name makes xcb read DISPLAY, so a Client can only be made once the private server runs.
  Client() {
    int screen = 0;
    m_conn = xcb_connect(nullptr, &screen);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    // xcb has no look-up of a screen by number, so the iterator is stepped that many times; for
    // screen 0 it stays on the first.
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    m_root = it.data->root;
  }
  ~Client() { xcb_disconnect(m_conn); }

  bool ok() const { return !xcb_connection_has_error(m_conn); }
  xcb_window_t root() const { return m_root; }

  xcb_window_t newWindow() {
    const xcb_window_t w = xcb_generate_id(m_conn);
    // The window is never mapped: the tests need only its id, its properties and its place among
    // the root's children.
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    sync();
    return w;
  }

  // Waits for the server's answer. The 0 (only_if_exists off) creates a name the server does not
  // know yet. xcb replies are malloc'ed, hence std::free as the deleter.
  xcb_atom_t atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  }

  // Replaces the whole property, so a second call leaves nothing of the first. The length counts
  // 32-bit items, not bytes.
  void set32(xcb_window_t w, const char* property, xcb_atom_t type,
             const std::vector<std::uint32_t>& values) {
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, atom(property), type, 32, uint32_t(values.size()),
                        values.data());
    sync();
  }

  void remove(xcb_window_t w, const char* property) {
    xcb_delete_property(m_conn, w, atom(property));
    sync();
  }

  // Gives 0 both for an unowned selection and for a failed request, so a caller can poll until it
  // is not 0.
  xcb_window_t selectionOwner(const char* selection) {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
        xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, atom(selection)), nullptr),
        &std::free);
    return r ? r->owner : 0;
  }

  void ownClipboard(xcb_window_t w) {
    xcb_set_selection_owner(m_conn, w, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    sync();
  }

private:
  // xcb only queues requests. The server handles one connection's requests in order, so once this
  // reply is back everything sent before it has taken effect and other connections can see it.
  void sync() { std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

  xcb_connection_t* m_conn = nullptr;
  xcb_window_t m_root = 0;
};

// width x height pixels of one colour, as a _NET_WM_ICON entry.
std::vector<std::uint32_t> iconEntry(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
  // The braces make a two-element vector {w, h}, the entry's header; resize keeps both and fills
  // the rest with the colour. 16x16 gives 2 + 256 = 258 values.
  std::vector<std::uint32_t> v{w, h};
  v.resize(2 + w * h, argb);
  return v;
}

// Puts entries back to back, which is how one _NET_WM_ICON property carries several sizes.
std::vector<std::uint32_t> operator+(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

QString realPath(const QString& p) {
  return QFileInfo(p).canonicalFilePath();
}

}  // namespace

class TestSourceX11 : public QObject {
  Q_OBJECT

  XvfbServer m_server;
  // Declared after m_server, so it is destroyed, and disconnects, before the server object goes.
  std::unique_ptr<Client> m_client;
  QTemporaryDir m_dir;
  QString m_xclip;
  std::vector<std::unique_ptr<QProcess>> m_started;

  // xclip owning a selection with a small text; returns its process.
  QProcess* startXclip(const char* selection) {
    QFile text(m_dir.path() + QStringLiteral("/text"));
    if (!text.exists() && text.open(QIODevice::WriteOnly)) text.write("hello");
    auto p = std::make_unique<QProcess>();
    // With -quiet xclip stays in the foreground. Without it xclip forks, and the process started
    // here would not be the one that owns the selection.
    p->start(m_xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QString::fromLatin1(selection),
                       text.fileName()});
    // This only tells that the program runs, not that it owns the selection yet, so callers poll
    // for the owner.
    p->waitForStarted();
    m_started.push_back(std::move(p));
    return m_started.back().get();
  }

private slots:
  void initTestCase() {
    m_xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (m_xclip.isEmpty()) QSKIP("xclip is not installed");
    const QString why = m_server.start();
    if (!why.isEmpty()) QSKIP(qPrintable(why));
    m_client = std::make_unique<Client>();
    QVERIFY(m_client->ok());
    // Both variables point into the temporary folder, at places that do not exist yet, so desktop
    // entries installed on the machine cannot change the names and icons expected below.
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_DATA_DIRS", (m_dir.path() + QStringLiteral("/none")).toUtf8());
  }

  void cleanupTestCase() {
    for (auto& p : m_started) {
      p->kill();
      p->waitForFinished();
    }
  }

  // xclip's owner window has no _NET_WM_PID; X-Resource still names its process.
  void clipboardOwnerIsTheSource() {
    QProcess* xclip = startXclip("clipboard");
    QTRY_VERIFY_WITH_TIMEOUT(sys::clipboardOwnerWindow() != 0, 10000);
    QCOMPARE(sys::processOf(sys::clipboardOwnerWindow()), sys::ProcessId(xclip->processId()));

    const SourceApp app = frontmostApp();
    QCOMPARE(app.Path, realPath(m_xclip));
    QCOMPARE(app.ID, app.Path.toLower());
    // No desktop entry exists at this point, so the name comes from the executable's file name.
    QCOMPARE(app.Name, QStringLiteral("xclip"));

    QFile entry(m_dir.path() + QStringLiteral("/home/applications/clip.desktop"));
    QVERIFY(QDir().mkpath(QFileInfo(entry).path()));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Clip Tool\nExec=" + m_xclip.toUtf8() + " -i\n");
    entry.close();
    // The same program now takes its name from the entry: Exec matches despite its argument, and
    // the answer of the earlier call is not kept.
    QCOMPARE(frontmostApp().Name, QStringLiteral("Clip Tool"));
    QVERIFY(entry.remove());
  }

  // While this program owns the clipboard the active window's application is the source;
  // no active window, or PointerRoot, gives no source at all.
  void ownClipboardFallsBackToActiveWindow() {
    // Owning PRIMARY gives this xclip a window of another process that can play the active window
    // without touching the clipboard.
    startXclip("primary");
    QTRY_VERIFY_WITH_TIMEOUT(m_client->selectionOwner("PRIMARY") != 0, 10000);
    const xcb_window_t primaryOwner = m_client->selectionOwner("PRIMARY");
    const xcb_window_t mine = m_client->newWindow();
    m_client->ownClipboard(mine);
    QCOMPARE(sys::clipboardOwnerWindow(), sys::WindowHandle(mine));
    QCOMPARE(sys::processOf(mine), sys::currentProcess());

    QCOMPARE(frontmostApp(), SourceApp{});  // no window manager: no active window
    m_client->set32(m_client->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {primaryOwner});
    QCOMPARE(frontmostApp().Path, realPath(m_xclip));
    // 0 is None and 1 is PointerRoot; the root window is no application's either. All three must
    // read as no active window.
    for (std::uint32_t none : {0u, 1u, std::uint32_t(m_client->root())}) {
      m_client->set32(m_client->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {none});
      QCOMPARE(sys::foregroundWindow(), sys::WindowHandle(0));
      QCOMPARE(frontmostApp(), SourceApp{});
    }
    QCOMPARE(sys::processOf(1), sys::ProcessId(0));
    QCOMPARE(sys::processOf(m_client->root()), sys::ProcessId(0));
    m_client->remove(m_client->root(), "_NET_ACTIVE_WINDOW");
  }

  // The smallest icon at least as large as asked for, else the largest; a truncated
  // entry ends the list.
  void windowIconSize() {
    const xcb_window_t w = m_client->newWindow();
    QVERIFY(sys::windowIcon(w, 128).pixels.empty());
    // The low colour bits tell the entries apart. 128x64 is wide enough for 128 but not high
    // enough, so 0x80 must lose to 0x81 of the 128x128 entry, which also comes later in the list.
    m_client->set32(w, "_NET_WM_ICON", XCB_ATOM_CARDINAL,
                    iconEntry(16, 16, 0xff000010) + iconEntry(256, 256, 0xff000100) +
                        iconEntry(128, 64, 0xff000080) + iconEntry(128, 128, 0xff000081));
    auto pick = [&](int size) {
      const sys::ArgbImage img = sys::windowIcon(w, size);
      // No entry has the colour 0, so an image whose pixel count disagrees with its size fails the
      // comparison.
      if (img.pixels.size() != std::size_t(img.width * img.height)) return std::uint32_t(0);
      return img.pixels.front();
    };
    QCOMPARE(pick(128), 0xff000081u);
    QCOMPARE(pick(100), 0xff000081u);
    QCOMPARE(pick(16), 0xff000010u);
    QCOMPARE(pick(512), 0xff000100u);
    std::vector<std::uint32_t> truncated = iconEntry(16, 16, 0xff000010) + iconEntry(64, 64, 0xff000040);
    // The second entry still announces 64x64 = 4096 pixels but now holds 4095, so it is dropped
    // and the 16x16 one answers, although 128 was asked for.
    truncated.resize(truncated.size() - 1);
    m_client->set32(w, "_NET_WM_ICON", XCB_ATOM_CARDINAL, truncated);
    QCOMPARE(pick(128), 0xff000010u);
    QCOMPARE(sys::windowIcon(w, 128).width, 16);
    // The window lives on among the root's children; with its icon left on, shellIconFromWindow
    // would find it as this program's window.
    m_client->remove(w, "_NET_WM_ICON");
  }

  // A program without a desktop entry icon is drawn from the icon its window carries,
  // found through the window manager's client list or, without one, the root's children.
  void shellIconFromWindow() {
    const QString self = QString::fromStdString(sys::processPath(sys::currentProcess()));
    QVERIFY(!self.isEmpty());
    // Needs every window made so far to be without an icon, since they all belong to this process.
    QVERIFY(shellIconPng(self, 128).isEmpty());

    const xcb_window_t w = m_client->newWindow();
    // The icon keeps its 2:1 shape, centred in the square. Even at the full width of 128 it covers
    // only rows 32 to 95, so row 64 has its colour and row 4 stays transparent.
    m_client->set32(w, "_NET_WM_ICON", XCB_ATOM_CARDINAL, iconEntry(64, 32, 0xff2040c0));
    QCOMPARE(sys::applicationWindow(self.toStdString()), sys::WindowHandle(w));
    QImage img = QImage::fromData(shellIconPng(self, 128), "PNG");
    QCOMPARE(img.size(), QSize(128, 128));
    QCOMPARE(img.pixelColor(64, 64), QColor(0x20, 0x40, 0xc0));
    QCOMPARE(img.pixelColor(64, 4).alpha(), 0);

    const xcb_window_t listed = m_client->newWindow();
    m_client->set32(listed, "_NET_WM_ICON", XCB_ATOM_CARDINAL, iconEntry(16, 16, 0xffc04020));
    // The first window still carries its icon under the root, so getting the listed one shows that
    // the client list goes before the root's children.
    m_client->set32(m_client->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {listed});
    QCOMPARE(sys::applicationWindow(self.toStdString()), sys::WindowHandle(listed));
    img = QImage::fromData(shellIconPng(self, 128), "PNG");
    QCOMPARE(img.pixelColor(64, 64), QColor(0xc0, 0x40, 0x20));
    m_client->remove(m_client->root(), "_NET_CLIENT_LIST");

    QCOMPARE(sys::applicationWindow(realPath(m_xclip).toStdString()), sys::WindowHandle(0));  // no icon
  }
};

QTEST_MAIN(TestSourceX11)
#include "test_source_x11.moc"
