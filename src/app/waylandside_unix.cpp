/*
 * Connects the Wayland seat's clipboard, virtual keyboard and portal shortcut to the application.
 * Starting it hands the system layer a chooser of formats and a callback; each selection read is
 * posted to the application's thread, rebuilt as mime data and passed to the same kind of capture
 * call as any clipboard change. The start also sets three flags, by which the other functions
 * choose between Wayland and X. Until a compositor is reached they stay false, and everything
 * takes the X way.
 */
#include "app/waylandside.h"

#include "app/application.h"
#include "app/capture/capture.h"
#include "app/writeback/clipboardwrite.h"
#include "app/desktop/portalshortcut_unix.h"
#include "core/classify.h"
#include "core/echofilter.h"
#include "core/log.h"
#include "system/system.h"
#include "system/wayland.h"

#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Atomic because they are set by startWaylandSide() and may be read from any thread.
std::atomic<bool> g_dataControl{false};
std::atomic<bool> g_keyboard{false};
std::atomic<bool> g_session{false};

// Text under the names owners use for UTF-8, best first; it is offered to the capture as
// plain text.
const char* const kTextNames[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
const QString kPlain = QStringLiteral("text/plain");

bool offered(const std::vector<std::string>& formats, const char* name) {
  return std::find(formats.begin(), formats.end(), name) != formats.end();
}

// The same preference as the X capture: a file list, else text with its HTML, else a PNG
// image; nothing at all from a copy that asks to be left alone.
std::vector<std::string> chooseFormats(const std::vector<std::string>& formats) {
  QStringList names;
  for (const std::string& f : formats) names << QString::fromStdString(f);
  // An empty choice means that nothing of a concealed copy is read.
  if (isConcealed(names)) return {};
  std::vector<std::string> chosen;
  for (const char* name : {"text/uri-list", "x-special/gnome-copied-files"}) {
    if (offered(formats, name)) chosen.emplace_back(name);
  }
  // One text format is enough, so the loop stops at the best one. Offered text/html, UTF8_STRING
  // and text/plain, the result is UTF8_STRING and text/html.
  for (const char* name : kTextNames) {
    if (offered(formats, name)) {
      chosen.emplace_back(name);
      break;
    }
  }
  // HTML is taken only beside a file list or text, never alone.
  if (!chosen.empty() && offered(formats, "text/html")) chosen.emplace_back("text/html");
  // A PNG counts only when nothing else was chosen, so a copy offering both text and a picture is
  // read as text.
  if (chosen.empty() && offered(formats, "image/png")) chosen.emplace_back("image/png");
  return chosen;
}

// What was read, as the capture reads a clipboard; the formats not read are listed empty,
// so that the markers still count.
std::unique_ptr<QMimeData> mimeOf(const sys::wayland::Selection& selection) {
  auto mime = std::make_unique<QMimeData>();
  // Must come before the loop over the data read, which replaces the empty entries with real
  // bytes.
  for (const std::string& name : selection.formats) mime->setData(QString::fromStdString(name), QByteArray());
  for (const auto& [name, bytes] : selection.read) {
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // Text read as UTF8_STRING is stored as text/plain, the name the capture looks for.
    const bool text = std::any_of(std::begin(kTextNames), std::end(kTextNames),
                                  [&name](const char* t) { return name == t; });
    mime->setData(text ? kPlain : QString::fromStdString(name), data);
  }
  return mime;
}

QByteArray uriList(const QStringList& files) {
  QByteArray list;
  for (const QString& path : files) list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
  return list;
}

std::vector<std::uint8_t> bytesOf(const QByteArray& data) {
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

}  // namespace

void startWaylandSide(Application& app) {
  QPointer<Application> self(&app);
  const sys::wayland::Capabilities found =
      sys::wayland::start(&chooseFormats, [self](sys::wayland::Selection selection) {
        // Shared, so that the queued call can be copied without copying the clipboard's bytes.
        auto shared = std::make_shared<sys::wayland::Selection>(std::move(selection));
        QMetaObject::invokeMethod(
            self.data(),
            [self, shared] {
              // Tested when the call runs, not when it was posted: the application may have gone
              // or begun to quit while it waited in the queue.
              if (!self || self->quitting()) return;
              const std::unique_ptr<QMimeData> mime = mimeOf(*shared);
              clipboardChanged(*self, mime.get(), CapturePath::Wayland);
            },
            Qt::QueuedConnection);
      });
  // The flags keep their false values, so the functions below behave as in an X session.
  if (!found.connected) return;
  g_session = true;
  g_dataControl = !found.dataControl.empty();
  g_keyboard = found.virtualKeyboard;
  // With data-control the same copy can arrive by Wayland and by X, so the echo filter is active
  // only then.
  captureEchoes().setActive(g_dataControl);
  const QString capture = g_dataControl ? QString::fromStdString(found.dataControl) + QStringLiteral(" and X")
                                        : QStringLiteral("X only, Wayland copies while an X window has the focus");
  const QString paste = g_keyboard ? QStringLiteral("virtual keyboard")
                                   : QStringLiteral("XTest into X windows, copy only into Wayland windows");
  vlog::line(QStringLiteral("vellumbox: wayland: capture: %1; paste: %2").arg(capture, paste));
}

void stopWaylandSide() {
  sys::wayland::stop();
}

// Offers one kind of content, the first present of files, PNG and text. False also covers a
// refused write, which is logged.
bool writeWaylandClipboard(const ClipboardPayload& payload) {
  if (!g_dataControl) return false;
  std::vector<sys::wayland::Representation> offers;
  if (!payload.files.isEmpty()) {
    // This format starts with the word "copy" and puts each URL on a line of its own with no final
    // line end, unlike the list above it.
    QByteArray copied = "copy";
    for (const QString& path : payload.files) copied += '\n' + QUrl::fromLocalFile(path).toEncoded();
    offers.emplace_back("text/uri-list", bytesOf(uriList(payload.files)));
    offers.emplace_back("x-special/gnome-copied-files", bytesOf(copied));
  } else if (!payload.png.isEmpty()) {
    offers.emplace_back("image/png", bytesOf(payload.png));
  } else if (!payload.text.isEmpty()) {
    const std::vector<std::uint8_t> text = bytesOf(payload.text.toUtf8());
    // The same UTF-8 bytes go out under all three names, so a reader that knows just one of them
    // still gets the text.
    for (const char* name : kTextNames) offers.emplace_back(name, text);
    if (!payload.html.isEmpty()) offers.emplace_back("text/html", bytesOf(payload.html.toUtf8()));
  }
  if (offers.empty()) return false;
  const std::string error = sys::wayland::setSelection(std::move(offers));
  if (error.empty()) return true;
  vlog::line(QStringLiteral("vellumbox: wayland copy: %1").arg(QString::fromStdString(error)));
  return false;
}

namespace {
// Owned by the application as its parent; the pointer turns null when the object is deleted, which
// the tests below rely on.
QPointer<PortalShortcut> g_portal;  // UI thread
}  // namespace

void shortcutChanged(Application& app, const QString& text) {
  if (!g_session) return;
  if (text.isEmpty()) {
    // The next shortcut that is not empty then builds a new object with its connections.
    delete g_portal.data();  // closes its session: the key reaches the recorder
    return;
  }
  // Built and connected once; later changes only call bind() again, so one press does not toggle
  // the panel twice.
  if (!g_portal) {
    // The file sits beside the store's folder, not in it: for "/data/store" the cleaned path is
    // "/data/shortcut-session".
    const QString tokenFile = QDir(app.store()->dir()).filePath(QStringLiteral("../shortcut-session"));
    g_portal = new PortalShortcut(QDir::cleanPath(tokenFile), &app);
    QObject::connect(g_portal, &PortalShortcut::activated, &app, [&app] { app.togglePanel(); });
    // The X key grab is given up only once the portal has bound the shortcut. Dropping it earlier
    // would leave no working key while the portal decides, or if it fails.
    QObject::connect(g_portal, &PortalShortcut::bound, &app, [&app] {
      app.dropKeyGrab();
      vlog::line(QStringLiteral("vellumbox: wayland: shortcut: through the desktop's portal"));
    });
    QObject::connect(g_portal, &PortalShortcut::failed, &app, [](const QString& reason) {
      vlog::line(QStringLiteral("vellumbox: wayland: shortcut: the X key grab, while an X window has the focus; "
                                "the portal: %1").arg(reason));
    });
  }
  g_portal->bind(text);
}

bool portalShortcutBound() {
  return g_portal && g_portal->isBound();
}

bool waylandSession() {
  return g_session;
}

bool waylandKeyboard() {
  return g_keyboard;
}

// The virtual keyboard is preferred because it reaches X and Wayland windows alike; without it,
// the window remembered from before decides.
PasteRoute pasteRoute() {
  if (!g_session) return PasteRoute::X;
  if (g_keyboard) return PasteRoute::VirtualKeyboard;
  // XWayland leaves _NET_ACTIVE_WINDOW empty while a Wayland window has the focus.
  return sys::rememberedForeground() ? PasteRoute::X : PasteRoute::CopyOnly;
}

std::string sendPasteKeys(PasteRoute route, sys::PasteChord chord) {
  if (route == PasteRoute::VirtualKeyboard) return sys::wayland::sendPaste(chord);
  // Nothing is typed, yet the empty string reports success, as copying alone is what this route
  // promises.
  if (route == PasteRoute::CopyOnly) return {};
  return sys::sendPaste(chord);
}
