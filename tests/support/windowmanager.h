#pragma once
// openbox on the test's display, for what only a window manager gives: an active window
// (_NET_ACTIVE_WINDOW) and focus changes on request. Stopped with the object.

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <memory>

class WindowManager {
public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager() {
    m_proc.terminate();
    if (!m_proc.waitForFinished(2000)) m_proc.kill();
    m_proc.waitForFinished();
  }

  // Empty once openbox manages the display, else why not.
  QString start() {
    m_proc.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_proc.waitForStarted()) return QStringLiteral("openbox did not start");
    QDeadlineTimer deadline(20000);
    while (!running()) {
      if (deadline.hasExpired() || m_proc.state() == QProcess::NotRunning)
        return QStringLiteral("openbox did not take the display");
      QThread::msleep(5);
    }
    return {};
  }

private:
  // openbox names its check window on the root once it has taken over.
  static bool running() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      const char name[] = "_NET_SUPPORTING_WM_CHECK";
      std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
      if (atom) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                                   nullptr),
            &std::free);
        found = p && xcb_get_property_value_length(p.get()) == 4;
      }
    }
    xcb_disconnect(c);
    return found;
  }

  QProcess m_proc;
};
