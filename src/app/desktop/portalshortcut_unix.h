#pragma once
// The desktop's global shortcut through the org.freedesktop.portal.GlobalShortcuts portal,
// for Wayland sessions, where an X key grab fires only while an X window has the focus.
// One shortcut, bound once per start under a session token kept in the data folder, so
// that the desktop recognises the same session and keeps the key the user confirmed in its
// own dialog. Everything runs on the UI thread; the answers come as signals.

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

class PortalShortcut : public QObject {
  Q_OBJECT
public:
  // tokenFile keeps the session token between starts.
  PortalShortcut(QString tokenFile, QObject* parent = nullptr);
  ~PortalShortcut() override;

  // Creates the session and binds the shortcut, proposing shortcutText ("Ctrl+Alt+V").
  // Ends in bound() or failed(); again after an answer replaces the session.
  void bind(const QString& shortcutText);
  bool isBound() const { return m_bound; }

  // The portal's form of a shortcut text: "CTRL+ALT+v"; empty when it does not parse.
  static QString trigger(const QString& shortcutText);

signals:
  void bound();
  void failed(const QString& reason);
  void activated();

private slots:
  void onResponse(uint response, const QVariantMap& results);
  void onActivated(const QDBusMessage& message);

private:
  QString token();
  // Calls a portal method whose answer is a Response on a request of handleToken.
  void request(const QString& method, const QList<QVariant>& args, const QString& handleToken);
  void fail(const QString& reason);
  void closeSession();

  QString m_tokenFile;
  QString m_trigger;
  QString m_session;   // the session's object path, once created
  QString m_request;   // the request whose Response comes next
  bool m_binding = false;  // the next Response answers BindShortcuts
  bool m_bound = false;
};
