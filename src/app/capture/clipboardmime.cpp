/*
 * Answers the toolkit's QMimeData requests from a set of reader callbacks. A request is first
 * checked against the cached format list, then served from the cache slot for its type, which the
 * first request fills. A failed read fills its slot too, with a null variant, so it is not tried
 * again until refresh empties the slots.
 */
#include "app/capture/clipboardmime.h"

#include <QUrl>

namespace {

template <class T>
QVariant variantOf(const std::function<std::optional<T>()>& read) {
  if (!read) return {};
  std::optional<T> value = read();
  return value ? QVariant::fromValue(std::move(*value)) : QVariant();
}

}  // namespace

ClipboardMime::ClipboardMime(ClipboardReader reader) : m_reader(std::move(reader)) {}

void ClipboardMime::refresh() {
  m_formats.reset();
  m_files.reset();
  m_text.reset();
  m_html.reset();
  m_png.reset();
}

QStringList ClipboardMime::formats() const {
  if (!m_formats) m_formats = m_reader.formats ? m_reader.formats() : QStringList();
  return *m_formats;
}

bool ClipboardMime::hasFormat(const QString& mimeType) const {
  return formats().contains(mimeType);
}

QVariant ClipboardMime::retrieveData(const QString& mimeType, QMetaType) const {
  if (!hasFormat(mimeType)) return {};
  if (mimeType == QLatin1String("text/uri-list")) {
    if (!m_files) {
      QVariantList urls;
      if (m_reader.files)
        if (const std::optional<QStringList> paths = m_reader.files())
          for (const QString& path : *paths) urls << QUrl::fromLocalFile(path);
      // No paths gives a null variant rather than an empty list, yet the slot now counts as read.
      m_files = urls.isEmpty() ? QVariant() : QVariant(urls);
    }
    return *m_files;
  }
  if (mimeType == QLatin1String("text/plain")) {
    if (!m_text) m_text = variantOf(m_reader.text);
    return *m_text;
  }
  if (mimeType == QLatin1String("text/html")) {
    if (!m_html) m_html = variantOf(m_reader.html);
    return *m_html;
  }
  if (mimeType == QLatin1String("image/png")) {
    if (!m_png) m_png = variantOf(m_reader.png);
    return *m_png;
  }
  return {};
}
