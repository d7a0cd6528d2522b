#pragma once
// Reading "items.json" into the history's items, with their search texts. Reading has no
// effect on the history folder, so it can be started ahead of opening the store, on a thread
// of its own, while the program is still finding out whether the history is its to open.

#include "core/error.h"
#include "core/files.h"
#include "core/item.h"

#include <QList>
#include <QString>
#include <optional>
#include <thread>

struct HistoryRead {
  files::Stamp stamp;                             // the file as it was just before the read
  bool notFound = false;                          // there is no "items.json"
  std::optional<Error> error;                     // it exists but cannot be read
  std::optional<Result<QList<ItemPtr>>> decoded;  // what it decoded to, when it was read
};

HistoryRead readHistory(const QString& indexPath);

// readHistory on a thread of its own, started at once; made on the thread that runs the
// application (it may be made before the application object).
class HistoryReadAhead {
public:
  explicit HistoryReadAhead(const QString& indexPath);
  ~HistoryReadAhead();
  HistoryReadAhead(const HistoryReadAhead&) = delete;
  HistoryReadAhead& operator=(const HistoryReadAhead&) = delete;

  const QString& indexPath() const { return m_path; }
  // Waits for the read to end.
  void wait();
  // Waits for the read and hands over its result; nothing once it has been taken.
  std::optional<HistoryRead> take();

private:
  QString m_path;
  std::optional<HistoryRead> m_read;
  std::thread m_thread;
};
