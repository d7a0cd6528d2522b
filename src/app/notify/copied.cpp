/*
 * Turns a history item into a notification request, choosing the body by the item's kind and
 * keeping no state between calls. Files and images are matched first, then secrets, which appear
 * masked, and plain text comes last. Long file lists and texts are shortened here.
 */
#include "app/notify/copied.h"

#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/cardtext.h"

#include <QStringList>

namespace {

constexpr int kMaxBodyCodePoints = 140;
constexpr int kNamedFiles = 3;

// The last element of a path, whichever separator it uses; a trailing one is skipped so
// a folder gives its own name.
QString lastElement(QString path) {
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  // For C:\docs/a.txt the cut is 7, giving a.txt; a lone / has nothing after it and is returned
  // whole.
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return cut >= 0 && cut + 1 < path.size() ? path.mid(cut + 1) : path;
}

QString filesBody(const QStringList& files) {
  QStringList names;
  for (qsizetype i = 0; i < files.size() && i < kNamedFiles; ++i) names << lastElement(files[i]);
  const QString joined = names.join(QStringLiteral(", "));
  if (files.size() <= kNamedFiles) return joined;
  // Five files give three names and a remainder of 2.
  return locales::NotifyMoreFiles(files.size() - kNamedFiles, joined);
}

QString textBody(const QString& text) {
  // simplified() folds every Unicode white-space run into one space and trims the ends.
  const QString flat = text.simplified();
  qsizetype units = 0;
  int points = 0;
  // Counts code points but advances in UTF-16 units, so the cut never splits a surrogate pair: 200
  // such pairs stop at 280 units.
  while (units < flat.size() && points < kMaxBodyCodePoints) {
    units += (flat[units].isHighSurrogate() && units + 1 < flat.size() && flat[units + 1].isLowSurrogate())
                 ? 2
                 : 1;
    ++points;
  }
  // Text of exactly 140 code points also returns here, without an ellipsis.
  if (units >= flat.size()) return flat;
  return flat.left(units) + QChar(0x2026);
}

}  // namespace

notificationRequest copiedNotification(const Item& item, const QByteArray& imageBytes) {
  notificationRequest request;
  request.identifier = QStringLiteral("copied");
  request.title =
      item.Source.Name.isEmpty() ? locales::NotifyCopied() : locales::NotifyCopiedFrom(item.Source.Name);
  request.silent = true;
  if (item.Kind == kind::Files) {
    request.body = filesBody(item.Files);
  } else if (item.Kind == kind::Image) {
    request.body = locales::NotifyImage(locales::ImageSize(item.Width, item.Height));
    request.image = imageBytes;
  } else if (!item.Secret.isEmpty()) {
    request.body = cardtext::maskedText(item);  // the text itself never leaves the program
  } else {
    request.body = textBody(item.Text);
  }
  return request;
}

notificationRequest testNotification() {
  // silent keeps its default of false, unlike in a copy's request.
  notificationRequest request;
  request.identifier = QStringLiteral("test");
  request.title = locales::NotifyTestTitle();
  request.body = locales::NotifyTestBody();
  return request;
}
