#pragma once
// A copy read through the operating-system seam instead of the toolkit, presented as the
// QMimeData that readClipboard takes. Each representation is read only when asked for,
// and at most once per change: encoding a bitmap as PNG is not free.

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// How to read each representation; absent means not offered or unreadable.
struct ClipboardReader {
  std::function<QStringList()> formats;
  std::function<std::optional<QStringList>()> files;  // full local paths, in order
  std::function<std::optional<QString>()> text;
  std::function<std::optional<QString>()> html;
  std::function<std::optional<QByteArray>()> png;
};

class ClipboardMime : public QMimeData {
  Q_OBJECT
public:
  explicit ClipboardMime(ClipboardReader reader);
  // Forgets what was read: the clipboard has changed.
  void refresh();

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
  ClipboardReader m_reader;
  mutable std::optional<QStringList> m_formats;
  mutable std::optional<QVariant> m_files, m_text, m_html, m_png;
};
