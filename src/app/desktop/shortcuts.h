#pragma once
// System-wide shortcuts: the registry the application registers its one shortcut
// through, and its implementation over the operating-system seam.

#include "core/error.h"
#include "system/system.h"

#include <QHash>
#include <QString>
#include <functional>

class QObject;

class shortcutRegistry {
public:
  virtual ~shortcutRegistry() = default;
  // Registers the shortcut text with a callback run once per press, on the UI thread.
  // ("register" itself is a reserved word.)
  virtual Error register_(const QString& text, std::function<void()> callback) = 0;
  // Removes the registration of that text (in any spelling of the same combination).
  virtual void unregister(const QString& text) = 0;
};

// The system's global shortcuts. Presses arrive on a thread of the seam's and are posted
// to the thread of context, which must outlive this object.
class systemShortcuts : public shortcutRegistry {
public:
  explicit systemShortcuts(QObject* context);
  ~systemShortcuts() override;
  systemShortcuts(const systemShortcuts&) = delete;
  systemShortcuts& operator=(const systemShortcuts&) = delete;

  Error register_(const QString& text, std::function<void()> callback) override;
  void unregister(const QString& text) override;

private:
  QObject* m_context;
  QHash<QString, sys::KeyCombo> m_registered;  // by normal form; UI thread
};
