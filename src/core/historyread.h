#pragma once
// Reading "items.json" into the history's items, with their search texts. Reading has no
// effect on the history folder, so it can be started ahead of opening the store, on a thread
// of its own, while the program is still finding out whether the history is its to open.

#include "core/error.h"
#include "core/files.h"
#include "core/item.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <thread>

struct HistoryRead {
  files::Stamp stamp;                             // the file as it was just before the read
  bool notFound = false;                          // there is no "items.json"
  std::optional<Error> error;                     // it exists but cannot be read
  std::optional<Result<QList<ItemPtr>>> decoded;  // what it decoded to, when it was read
};

HistoryRead readHistory(const QString& indexPath);

// The decoding of a read ahead, still under way; it may outlive the read ahead.
class PendingDecode {
public:
  // Waits for the decoding to end and hands over what it decoded to; once.
  Result<QList<ItemPtr>> take();

  struct State;
  explicit PendingDecode(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
  std::shared_ptr<State> m_state;
};

// readHistory on a thread of its own, started at once; made on the thread that runs the
// application (it may be made before the application object).
class HistoryReadAhead {
public:
  explicit HistoryReadAhead(const QString& indexPath);
  ~HistoryReadAhead();
  HistoryReadAhead(const HistoryReadAhead&) = delete;
  HistoryReadAhead& operator=(const HistoryReadAhead&) = delete;

  const QString& indexPath() const { return m_path; }
  // Waits for the read and its decoding to end.
  void wait();
  // Waits only for the file's bytes, not for their decoding: the read without `decoded`,
  // and in *decoding what it decodes to, when there was something to decode. Nothing once
  // taken.
  std::optional<HistoryRead> takeRead(std::unique_ptr<PendingDecode>* decoding);

private:
  QString m_path;
  std::shared_ptr<PendingDecode::State> m_state;
  std::thread m_thread;
};
