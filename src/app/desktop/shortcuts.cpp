/*
 * Registers shortcuts with the system and keeps the application's single one in step with the tray
 * menu. systemShortcuts files each combination under its normal form, so different spellings of it
 * count as one. Application::registerShortcut uses the registry it was wired with, or else creates
 * a systemShortcuts on first need, then replaces the old shortcut with the new.
 */
#include "app/desktop/shortcuts.h"

#include "app/application.h"
#include "app/desktop/tray.h"
#include "app/trace.h"
#include "app/waylandside.h"
#include "core/shortcut.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace {

sys::KeyCombo comboOf(const Shortcut& shortcut) {
  return sys::KeyCombo{shortcut.modifiers, shortcut.key.toStdString()};
}

}  // namespace

systemShortcuts::systemShortcuts(QObject* context) : m_context(context) {}

systemShortcuts::~systemShortcuts() {
  // Once unregistered, the seam runs no more callbacks, so none can post to a context
  // that is going away.
  for (const sys::KeyCombo& combo : std::as_const(m_registered)) sys::unregisterHotkey(combo);
}

Error systemShortcuts::register_(const QString& text, std::function<void()> callback) {
  const Result<Shortcut> parsed = parseShortcut(text);
  if (!parsed.ok()) return parsed.error();
  const QString normal = parsed.value().normalForm();
  if (m_registered.contains(normal))
    return Error(QStringLiteral("the shortcut %1 is already registered").arg(normal));
  const sys::KeyCombo combo = comboOf(parsed.value());
  // The callback copies the pointer instead of capturing this, so a press never touches the
  // registry from the seam's thread.
  QObject* context = m_context;
  const std::string error = sys::registerHotkey(combo, [context, callback = std::move(callback)] {
    QMetaObject::invokeMethod(context, callback, Qt::QueuedConnection);
  });
  if (!error.empty()) return Error(QString::fromStdString(error));
  // Stored only after the seam accepted it, so the destructor releases nothing that was refused.
  m_registered.insert(normal, combo);
  return {};
}

void systemShortcuts::unregister(const QString& text) {
  const Result<Shortcut> parsed = parseShortcut(text);
  if (!parsed.ok()) return;
  const auto it = m_registered.constFind(parsed.value().normalForm());
  if (it == m_registered.cend()) return;
  sys::unregisterHotkey(*it);
  m_registered.erase(it);
}

Error Application::registerShortcut(const QString& text) {
  shortcutRegistry* registry = m_wiring.keys;
  if (!registry) {
    if (!m_systemKeys) m_systemKeys = std::make_unique<systemShortcuts>(this);
    registry = m_systemKeys.get();
  }
  // The show item names the registered shortcut, so the menu follows every change of it,
  // including the moments without one.
  const bool hadOne = !m_shortcut.isEmpty();
  // The old shortcut goes first, so registering the same text again is not refused as a duplicate.
  // If the new one then fails, none is left.
  if (hadOne) {
    registry->unregister(m_shortcut);
    m_shortcut.clear();
  }
  if (text.isEmpty()) {
    if (hadOne) m_tray->updateMenu();
    shortcutChanged(*this, text);
    return {};
  }
  auto onPress = [this] {
    qCDebug(lcTrace, "vellumbox: shortcut pressed");
    togglePanel();
  };
  if (Error error = registry->register_(text, onPress)) {
    // Without an earlier shortcut the menu named none, so it is still right.
    if (hadOne) m_tray->updateMenu();
    return error;
  }
  m_shortcut = text;
  m_tray->updateMenu();
  shortcutChanged(*this, text);
  return {};
}

void Application::dropKeyGrab() {
  // m_shortcut keeps its text, so the menu still names it. A later unregister of it finds no entry
  // and returns. A wired registry is not touched.
  if (m_systemKeys && !m_shortcut.isEmpty()) m_systemKeys->unregister(m_shortcut);
}
