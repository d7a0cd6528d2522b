#include "core/historyread.h"

#include "core/itemsjson.h"
#include "core/search.h"

#include <QThread>

#include <system_error>
#include <utility>

HistoryRead readHistory(const QString& indexPath) {
  HistoryRead read;
  read.stamp = files::stampOf(indexPath);
  Result<QByteArray> bytes = files::readFile(indexPath, &read.notFound, itemsjson::kDecodeSpare);
  if (!bytes.ok()) {
    if (!read.notFound) read.error = bytes.error();
    return read;
  }
  // The search text is made while decoding, on the same threads.
  read.decoded = itemsjson::decode(bytes.value(), [](Item& item) { item.search = searchKey(item); });
  return read;
}

HistoryReadAhead::HistoryReadAhead(const QString& indexPath) : m_path(indexPath) {
  // The toolkit takes the first thread that uses its thread machinery (as a file object
  // does) for its main thread: that must be this one, which is to run the application.
  QThread::currentThread();
  try {
    m_thread = std::thread([this] { m_read = readHistory(m_path); });
  } catch (const std::system_error&) {
    m_read = readHistory(m_path);  // no thread to be had: read it now
  }
}

HistoryReadAhead::~HistoryReadAhead() {
  wait();
}

void HistoryReadAhead::wait() {
  if (m_thread.joinable()) m_thread.join();
}

std::optional<HistoryRead> HistoryReadAhead::take() {
  wait();
  return std::exchange(m_read, std::nullopt);
}
