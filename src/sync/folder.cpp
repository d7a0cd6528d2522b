/*
 * Keeps one append-only log of sealed events per device in a shared folder, beside sealed blobs
 * and names. open() derives the key and positions on this device's log, append() adds lines to it,
 * update() takes in what has been added to the logs, and compact() replaces the own logs with a
 * shorter one. Everything sealed is bound to its relative path, and log lines also to their
 * number, so m_log and m_lines must match the file before anything is sealed. m_reads records how
 * far each log was taken; m_readFrom names the log of each event in m_read.events, index by index.
 */
#include "sync/folder.h"

#include "core/log.h"
#include "sync/merge.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {

// Also goes into the data the check value is bound to, so another name would keep existing folders
// from opening.
const QString kFolderFile = QStringLiteral("folder.json");
// Existing folders hold this text sealed; with a different one open() would report a wrong
// passphrase for them.
const QByteArray kCheck = QByteArrayLiteral("vellumbox sync check");
constexpr int kSaltBytes = 16;

QByteArray associated(const QString& relPath, qsizetype line = -1) {
  QByteArray ad = QByteArrayLiteral("vellumbox sync\n") + relPath.toUtf8();
  if (line >= 0) ad += '\n' + QByteArray::number(line);
  return ad;
}

const QRegularExpression& logName() {
  // Fifteen digits at most, so the number fits in a qint64.
  static const QRegularExpression re(QStringLiteral("^log-([0-9]{1,15})\\.jsonl$"));
  return re;
}
const QRegularExpression& deviceName() {
  // Leaves no room for slashes or dots, so an id used as a path component cannot lead out of
  // "devices".
  static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
  return re;
}

void logLine(const QString& text) {
  vlog::line(QStringLiteral("vellumbox: sync: ") + text);
}

Error writeWhole(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and renames it on commit, so a failure on the way leaves
  // an existing file as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    return Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return {};
}

// The complete lines of a file (a last one without its newline left out), or an error.
Result<QList<QByteArray>> completeLines(const QString& path, qsizetype* completeBytes = nullptr) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Error(f.errorString());
  const QByteArray all = f.readAll();
  // For "a\nb\nc" this is 4: "a" and "b" are complete and "c" is left out. Without any newline it
  // is 0 and the list ends up empty.
  const qsizetype end = all.lastIndexOf('\n') + 1;
  if (completeBytes) *completeBytes = end;
  QList<QByteArray> lines = all.left(end).split('\n');
  lines.removeLast();  // after the last newline
  return lines;
}

// Log numbers present in a device's folder, ascending.
QList<qint64> logNumbers(const QDir& dir) {
  QList<qint64> out;
  for (const QString& name : dir.entryList(QDir::Files)) {
    const auto m = logName().match(name);
    if (m.hasMatch()) out += m.captured(1).toLongLong();
  }
  // Sorted as numbers, since by name "log-10" would come before "log-2".
  std::sort(out.begin(), out.end());
  return out;
}

QString logFile(qint64 n) {
  return QStringLiteral("log-%1.jsonl").arg(n);
}

// Opens rel's sealed lines, the first numbered first, into out; false, with why, at the
// first that is not an event of this folder's.
bool openLines(const SyncKey& key, const QString& rel, const QString& device, const QList<QByteArray>& lines,
               qsizetype first, QList<SyncEvent>& out, QString& why) {
  // Counts along with the lines, because each was sealed with its own number. On failure, out
  // keeps the events opened before the bad line, so callers pass a scratch list and discard it.
  qsizetype number = first;
  for (const QByteArray& line : lines) {
    // Only the one encoding of the bytes: a changed character that decodes the same
    // is still a change.
    const auto decoded = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
    std::optional<QByteArray> plain;
    if (decoded && decoded.decoded.toBase64() == line)
      plain = key.open(decoded.decoded, associated(rel, number));
    std::optional<SyncEvent> e;
    if (plain) e = decodeEvent(*plain, device);
    if (!e) {
      why = plain ? QStringLiteral("line %1 is not an event").arg(number)
                  : QStringLiteral("line %1 does not open (changed, moved or not this folder's)").arg(number);
      return false;
    }
    out += *std::move(e);
    ++number;
  }
  return true;
}

}  // namespace

SyncFolder::SyncFolder(QString dir, QString device, SyncKey key)
    : m_dir(std::move(dir)), m_device(std::move(device)), m_key(std::move(key)) {}

Result<std::unique_ptr<SyncFolder>> SyncFolder::open(const QString& dir, const QString& deviceId,
                                                     const QByteArray& passphrase, const KdfCost& cost) {
  auto fail = [&](const QString& why) {
    logLine(QStringLiteral("%1: %2").arg(dir, why));
    return Error(why);
  };
  // Checked before the id becomes part of a path that is created on disk.
  if (!deviceName().match(deviceId).hasMatch())
    return fail(QStringLiteral("not a device id: %1").arg(deviceId));
  if (!QDir().mkpath(dir + QStringLiteral("/devices/") + deviceId) ||
      !QDir().mkpath(dir + QStringLiteral("/blobs")))
    return fail(QStringLiteral("cannot create the folder"));
  const QString headerPath = dir + QLatin1Char('/') + kFolderFile;
  QFile header(headerPath);
  std::unique_ptr<SyncFolder> folder;
  if (!header.exists()) {
    // Logs but no folder.json: it has not arrived yet. A second salt would split the folder
    // in two histories, each unreadable to the other.
    const QDir devices(dir + QStringLiteral("/devices"));
    // Only logs count here, not folders: this device's own, possibly empty, folder was created
    // just above.
    for (const QString& other : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (!logNumbers(QDir(devices.filePath(other))).isEmpty())
        return fail(QStringLiteral("folder.json is missing beside other devices' logs; not yet synced?"));
    const QByteArray salt = randomBytes(kSaltBytes);
    Result<SyncKey> key = SyncKey::derive(passphrase, salt, cost);
    if (!key.ok()) return fail(key.error().message());
    QJsonObject o;
    o.insert(QStringLiteral("format"), 1);
    o.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()));
    o.insert(QStringLiteral("ops"), qint64(cost.ops));
    o.insert(QStringLiteral("mem"), qint64(cost.mem));
    // A known text sealed with the new key. A later open() that cannot get it back knows that the
    // passphrase is wrong before it touches any log.
    o.insert(QStringLiteral("check"),
             QString::fromLatin1(key.value().seal(kCheck, associated(kFolderFile)).toBase64()));
    if (Error e = writeWhole(headerPath, QJsonDocument(o).toJson()); e) return fail(e.message());
    folder.reset(new SyncFolder(dir, deviceId, std::move(key).value()));
  } else {
    if (!header.open(QIODevice::ReadOnly)) return fail(header.errorString());
    const QJsonObject o = QJsonDocument::fromJson(header.readAll()).object();
    const QByteArray salt = QByteArray::fromBase64(o.value(QStringLiteral("salt")).toString().toLatin1());
    const QByteArray check = QByteArray::fromBase64(o.value(QStringLiteral("check")).toString().toLatin1());
    // The cost stored at creation is used, not the cost argument: a key derived with other values
    // would not open this folder.
    const KdfCost stored{quint64(o.value(QStringLiteral("ops")).toInteger()),
                         quint64(o.value(QStringLiteral("mem")).toInteger())};
    // Content that is not JSON gives an empty object, whose format reads as 0, so it is refused
    // here before the key derivation.
    if (o.value(QStringLiteral("format")).toInt() != 1 || check.isEmpty())
      return fail(QStringLiteral("folder.json is not a sync folder's"));
    Result<SyncKey> key = SyncKey::derive(passphrase, salt, stored);
    if (!key.ok()) return fail(key.error().message());
    // A check value that does not open gives an empty optional, which also compares unequal.
    if (key.value().open(check, associated(kFolderFile)) != kCheck) return fail(kWrongPassphrase);
    folder.reset(new SyncFolder(dir, deviceId, std::move(key).value()));
  }
  // Must succeed before the folder is handed out, because append() numbers its lines from what
  // this finds.
  if (Error e = folder->openOwnLog(); e) return fail(e.message());
  return folder;
}

Error SyncFolder::openOwnLog() {
  const QDir own(m_dir + QStringLiteral("/devices/") + m_device);
  const QList<qint64> numbers = logNumbers(own);
  // Writing goes on in the highest-numbered log. Lower ones can remain when a compaction was
  // interrupted, and are still read.
  m_log = numbers.isEmpty() ? 1 : numbers.last();
  m_lines = 0;
  const QString path = own.filePath(logFile(m_log));
  if (!QFile::exists(path)) return {};
  qsizetype complete = 0;
  Result<QList<QByteArray>> lines = completeLines(path, &complete);
  if (!lines.ok()) return Error(QStringLiteral("%1: %2").arg(path, lines.error().message()));
  m_lines = lines.value().size();
  // A line cut short by a crash: only this device writes here, so it goes.
  QFile f(path);
  // With 100 complete bytes in a file of 130, the last 30 are cut. Otherwise the next appended
  // line would join the fragment and not open.
  if (f.size() > complete && !f.resize(complete))
    return Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
  return {};
}

// Relative to the folder, as this same text goes into the sealed data; an absolute path would
// differ between devices.
QString SyncFolder::logPath() const {
  return QStringLiteral("devices/%1/%2").arg(m_device, logFile(m_log));
}

// Line numbers start at 1. Base64 contains no newline, so each event takes exactly one line.
QByteArray SyncFolder::sealLines(const QString& relPath, qsizetype firstLine,
                                 const QList<SyncEvent>& events) const {
  QByteArray out;
  qsizetype n = firstLine;
  for (const SyncEvent& e : events) {
    out += m_key.seal(encodeEvent(e), associated(relPath, n++)).toBase64();
    out += '\n';
  }
  return out;
}

Error SyncFolder::append(const QList<SyncEvent>& events) {
  if (events.isEmpty()) return {};
  const QString rel = logPath();
  const QByteArray bytes = sealLines(rel, m_lines + 1, events);
  QFile f(m_dir + QLatin1Char('/') + rel);
  // Appends all events in one write; on failure none of them is entered into the in-memory state.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush()) {
    const Error e(QStringLiteral("%1: %2").arg(rel, f.errorString()));
    logLine(e.message());
    f.close();
    // Whatever part of it got written is cut off, so the next line gets the right number.
    openOwnLog();
    return e;
  }
  // Before m_lines is raised, because tookOwn() needs the number of the first new line.
  tookOwn(rel, m_lines + 1, bytes, events);
  m_lines += events.size();
  return {};
}

Result<QString> SyncFolder::putBlob(const QByteArray& bytes) {
  const QString name = m_key.blobName(bytes);
  const QString rel = QStringLiteral("blobs/") + name;
  const QString path = m_dir + QLatin1Char('/') + rel;
  // The name is computed from the content, so a file already under it counts as the same blob and
  // is not written again.
  if (QFile::exists(path)) return name;
  if (Error e = writeWhole(path, m_key.seal(bytes, associated(rel))); e) {
    logLine(e.message());
    return e;
  }
  return name;
}

Result<QByteArray> SyncFolder::blob(const QString& name) const {
  const QString rel = QStringLiteral("blobs/") + name;
  QFile f(m_dir + QLatin1Char('/') + rel);
  auto refuse = [&](const QString& why) {
    logLine(QStringLiteral("%1: %2").arg(rel, why));
    return Error(why);
  };
  if (!f.open(QIODevice::ReadOnly)) return refuse(f.errorString());
  std::optional<QByteArray> plain = m_key.open(f.readAll(), associated(rel));
  // Opening proves the key and the path; comparing the name also ties the content to the name it
  // was asked for.
  if (!plain || m_key.blobName(*plain) != name)
    return refuse(QStringLiteral("does not open (changed, cut short or not this folder's); skipped"));
  return *std::move(plain);
}

// Reads every log from its start and leaves the progress kept by update() untouched.
FolderRead SyncFolder::read() const {
  FolderRead out;
  const QDir devices(m_dir + QStringLiteral("/devices"));
  for (const QString& device : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (!deviceName().match(device).hasMatch()) continue;
    const QDir dir(devices.filePath(device));
    const QList<qint64> numbers = logNumbers(dir);
    if (!numbers.isEmpty()) out.devices += device;
    for (qint64 n : numbers) {
      const QString rel = QStringLiteral("devices/%1/%2").arg(device, logFile(n));
      Result<QList<QByteArray>> lines = completeLines(m_dir + QLatin1Char('/') + rel);
      // Gone meanwhile: a compaction's older log.
      if (!lines.ok()) continue;
      // Collected per file, so a log with one bad line contributes no events at all.
      QList<SyncEvent> events;
      QString why;
      if (!openLines(m_key, rel, device, lines.value(), 1, events, why)) {
        logLine(QStringLiteral("%1: %2; file skipped").arg(rel, why));
        out.refused += rel;
        continue;
      }
      out.events += events;
    }
  }
  return out;
}

// Returns a reference to the kept state, which later calls on this folder change.
const FolderRead& SyncFolder::update() {
  QSet<QString> present;
  // Taken before any log is read, so events that append() has added since the last update count as
  // known.
  m_read.fresh = m_read.events.size();
  m_read.devices.clear();
  m_read.refused.clear();
  const QDir devices(m_dir + QStringLiteral("/devices"));
  for (const QString& device : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (!deviceName().match(device).hasMatch()) continue;
    const QList<qint64> numbers = logNumbers(QDir(devices.filePath(device)));
    if (!numbers.isEmpty()) m_read.devices += device;
    for (qint64 n : numbers) {
      const QString rel = QStringLiteral("devices/%1/%2").arg(device, logFile(n));
      // A log that cannot be opened is not marked present, so the loop below drops its events.
      if (!updateLog(rel, device)) continue;
      present.insert(rel);
      if (m_reads.value(rel).refused) m_read.refused += rel;
    }
  }
  for (auto it = m_reads.begin(); it != m_reads.end();) {
    if (present.contains(it.key())) {
      ++it;
    } else {
      // Before the erase, since the key is passed by reference and dies with the entry.
      dropLog(it.key());
      it = m_reads.erase(it);
    }
  }
  return m_read;
}

// False only when the file cannot be opened. A refused log returns true and is told apart by its
// refused flag.
bool SyncFolder::updateLog(const QString& rel, const QString& device) {
  QFile f(m_dir + QLatin1Char('/') + rel);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const qint64 size = f.size();
  LogRead& r = m_reads[rel];
  if (r.refused) {
    if (size == r.end) return true;
    r = {};
  }
  if (r.end > 0) {
    // Appended to, or another file under the name (cut short, or written anew)?
    const qint64 at = r.end - r.last.size() - 1;
    if (size < r.end || !f.seek(at) || f.read(r.last.size() + 1) != r.last + '\n') {
      dropLog(rel);
      r = {};
    }
  }
  if (size == r.end || !f.seek(r.end)) return true;
  const QByteArray tail = f.readAll();
  // A last line still without its newline is not taken, and end stays before it, so the next
  // update reads it whole.
  const qsizetype complete = tail.lastIndexOf('\n') + 1;
  if (complete == 0) return true;  // a first line still arriving
  QList<QByteArray> lines = tail.left(complete).split('\n');
  lines.removeLast();  // after the last newline
  QList<SyncEvent> events;
  QString why;
  // Numbering goes on from the lines already taken; it has to match the numbers they were sealed
  // with.
  if (!openLines(m_key, rel, device, lines, r.lines + 1, events, why)) {
    logLine(QStringLiteral("%1: %2; file skipped").arg(rel, why));
    // Nothing of it, as a whole read would take nothing of it.
    dropLog(rel);
    r = {};
    r.end = size;
    r.refused = true;
    return true;
  }
  // One entry per event, added while events still has its size, before the move below.
  for (qsizetype i = 0; i < events.size(); ++i) m_readFrom += rel;
  m_read.events += std::move(events);
  r.end += complete;
  r.lines += lines.size();
  r.last = lines.last();
  return true;
}

// Closes the gaps in place and keeps the order. Events and their m_readFrom entries move together,
// or later drops would remove the wrong ones.
void SyncFolder::dropLog(const QString& rel) {
  qsizetype kept = 0;
  for (qsizetype i = 0; i < m_read.events.size(); ++i) {
    if (m_readFrom[i] == rel) {
      if (i < m_read.fresh) --m_read.fresh;
      continue;
    }
    if (kept != i) {
      m_read.events[kept] = std::move(m_read.events[i]);
      m_readFrom[kept] = std::move(m_readFrom[i]);
    }
    ++kept;
  }
  m_read.events.resize(kept);
  m_readFrom.resize(kept);
}

void SyncFolder::tookOwn(const QString& rel, qsizetype firstLine, const QByteArray& bytes,
                         const QList<SyncEvent>& events) {
  // Compaction can leave no live events, and then there is no last line to record.
  if (events.isEmpty()) return;
  const auto it = m_reads.constFind(rel);
  // Not level with what update() took: it reads the log itself next time.
  if (it == m_reads.cend() ? firstLine != 1 : (it->refused || it->lines + 1 != firstLine)) return;
  LogRead& r = m_reads[rel];
  r.end += bytes.size();
  r.lines += events.size();
  // Without the final newline, what follows the last remaining one is the last line; for a single
  // line the search gives -1 and mid(0) takes it all.
  const QByteArray lines = bytes.chopped(1);
  r.last = lines.mid(lines.lastIndexOf('\n') + 1);
  for (qsizetype i = 0; i < events.size(); ++i) m_readFrom += rel;
  m_read.events += events;
}

Error SyncFolder::setName(const QString& name) {
  // Spares a rewrite when nothing changes. A stored name that does not open reads as empty, so
  // setting a real name replaces it.
  if (this->name(m_device) == name) return {};
  const QString rel = QStringLiteral("devices/%1/name").arg(m_device);
  if (Error e = writeWhole(m_dir + QLatin1Char('/') + rel, m_key.seal(name.toUtf8(), associated(rel))); e) {
    logLine(e.message());
    return e;
  }
  return {};
}

QString SyncFolder::name(const QString& deviceId) const {
  // Keeps an unsuitable id from being built into a path.
  if (!deviceName().match(deviceId).hasMatch()) return {};
  const QString rel = QStringLiteral("devices/%1/name").arg(deviceId);
  QFile f(m_dir + QLatin1Char('/') + rel);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const std::optional<QByteArray> plain = m_key.open(f.read(4096), associated(rel));
  return plain ? QString::fromUtf8(*plain) : QString();
}

Result<bool> SyncFolder::compact(qsizetype bound) {
  if (m_lines <= bound) return false;
  // This device's logs in full; the others as last read, which can only keep more.
  const QString ownPrefix = QStringLiteral("devices/%1/").arg(m_device);
  // Brings all own logs up to date first. They are deleted further down, so one that does not read
  // in full stops the compaction before its events could be lost.
  for (qint64 n : logNumbers(QDir(m_dir + QLatin1Char('/') + ownPrefix))) {
    const QString rel = ownPrefix + logFile(n);
    if (!updateLog(rel, m_device) || m_reads.value(rel).refused)
      return Error(QStringLiteral("%1 does not read; not compacted").arg(rel));
  }
  const FolderRead& all = m_read;
  QList<SyncEvent> own;
  for (const SyncEvent& e : all.events)
    if (e.device == m_device) own += e;
  const QList<SyncEvent> live = compactEvents(own, all.events);

  const qint64 next = m_log + 1;
  const QString rel = QStringLiteral("devices/%1/%2").arg(m_device, logFile(next));
  // The live events have to be sealed anew: the old lines are bound to their former path and
  // numbers.
  const QByteArray bytes = sealLines(rel, 1, live);
  // Written whole under another name first: a reader never sees half of it.
  if (Error e = writeWhole(m_dir + QLatin1Char('/') + rel, bytes); e) {
    logLine(e.message());
    return e;
  }
  // The old logs go only after the new one is in place. A stop in between leaves both, which loses
  // nothing, and the next compaction removes the leftovers.
  const QDir dir(m_dir + QLatin1Char('/') + ownPrefix);
  for (qint64 n : logNumbers(dir)) {
    if (n >= next) continue;
    QFile::remove(dir.filePath(logFile(n)));
    const QString old = ownPrefix + logFile(n);
    // The old events leave memory before tookOwn() adds the live ones, which would otherwise be
    // listed twice.
    dropLog(old);
    m_reads.remove(old);
  }
  // Moved on only after the write succeeded; after a failed one, append() continues in the old
  // log.
  m_log = next;
  m_lines = live.size();
  tookOwn(rel, 1, bytes, live);
  return true;
}
