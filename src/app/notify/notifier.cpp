/*
 * Recognises a refusal by its exact message text, so both functions share one constant.
 */
#include "app/notify/notifier.h"

namespace {
const QString kNotAllowed = QStringLiteral("the user does not allow notifications");
}

Error notAllowedError() {
  return Error(kNotAllowed);
}

bool isNotAllowed(const Error& error) {
  return error.isError() && error.message() == kNotAllowed;
}
