#pragma once
// How the program shows notifications: the request it composes and the interface the
// application holds (the system's notifier, or a recording fake in tests).

#include "core/error.h"

#include <QByteArray>
#include <QString>

struct notificationRequest {
  QString identifier;
  QString title;
  QString subtitle;
  QString body;
  bool silent = false;
  QByteArray image;  // an encoded image (PNG, JPEG, GIF), or empty
};

class notifier {
public:
  virtual ~notifier() = default;
  // Asks the system to show the notification; may wait for its answer. Any thread.
  virtual Error show(const notificationRequest& request) = 0;
  // Whether this system can show notifications at all. Any thread.
  virtual bool supported() = 0;
};

// The error a notifier gives when the user does not allow notifications: callers drop it
// silently where other errors are logged.
Error notAllowedError();
bool isNotAllowed(const Error& error);
