#pragma once
// The texts of the copy notification and of the settings page's test notification, in the
// current interface language.

#include "app/notify/notifier.h"
#include "core/item.h"

// imageBytes: the encoded image read from the clipboard for an image item, else empty.
notificationRequest copiedNotification(const Item& item, const QByteArray& imageBytes);
notificationRequest testNotification();
