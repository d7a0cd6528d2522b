#pragma once
// The sync folder that a sync engine replicates between machines:
//
//   folder.json                  the salt, the key's cost and a sealed check value (plain JSON)
//   devices/<id>/log-<n>.jsonl   one device's events, one sealed line each, appended only
//   devices/<id>/name            the device's display name, sealed
//   blobs/<name>                 a sealed image; name is a keyed digest of its bytes
//
// Each device writes only its own files, so the engine never has to merge one. A line is
// the base64 of a seal whose associated data is the file's path (device id included) and
// the line's number, so a line moved or copied to another place or file does not open.
// Readers take only "log-<n>.jsonl" names: the engine's temporary files and conflict copies
// are never read. A last line without its newline is one still arriving and is skipped;
// a line that does not open refuses its whole file, with a log line, nothing of it taken.

#include "core/error.h"
#include "sync/event.h"
#include "sync/seal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The message of open's error when the passphrase is not the folder's.
inline const QString kWrongPassphrase = QStringLiteral("wrong passphrase");

struct FolderRead {
  QList<SyncEvent> events;
  QStringList refused;  // the folder-relative paths of files not taken
  QStringList devices;  // every device with a log, this one included
  qsizetype fresh = 0;  // events from this index on are new since the last update()
};

// Used from one thread at a time.
class SyncFolder {
public:
  // Opens the folder as device deviceId, creating folder.json (with cost) when there is
  // none and no other device has written. Fails, and logs why, on a wrong passphrase, a
  // folder.json that does not read, or one not yet arrived beside other devices' logs.
  static Result<std::unique_ptr<SyncFolder>> open(const QString& dir, const QString& deviceId,
                                                  const QByteArray& passphrase,
                                                  const KdfCost& cost = KdfCost::interactive());

  // Appends to this device's log.
  Error append(const QList<SyncEvent>& events);
  // Writes the blob unless it is there already; returns its name.
  Result<QString> putBlob(const QByteArray& bytes);
  // The blob's bytes; an error (logged) when it is missing, changed or not this folder's.
  Result<QByteArray> blob(const QString& name) const;

  // Every device's events.
  FolderRead read() const;
  // The same as read(), but reading only what each log gained since the last call, the
  // events kept here in between: a log that shrank, or whose last line read is no longer
  // where it was, is read again whole; a removed log's events are let go; a refused log is
  // judged again once its size changes. This device's appends and compactions are taken
  // as written. Continuing at line n is sound because each line is sealed for its number.
  const FolderRead& update();
  // What update() took, with this device's appends since.
  const FolderRead& known() const { return m_read; }
  // This device's display name, written when it is not the one there.
  Error setName(const QString& name);
  // A device's display name; empty when it has none that opens.
  QString name(const QString& deviceId) const;
  // When this device's log holds more than bound lines: writes log-<n+1> with its live
  // state (compactEvents), then removes the older logs. Whether it compacted.
  Result<bool> compact(qsizetype bound);

  QString dir() const { return m_dir; }
  QString deviceId() const { return m_device; }
  qsizetype ownLines() const { return m_lines; }
  // The relative path of this device's current log.
  QString logPath() const;

private:
  SyncFolder(QString dir, QString device, SyncKey key);
  Error openOwnLog();
  // The log's lines sealed for their place, first line number first.
  QByteArray sealLines(const QString& relPath, qsizetype firstLine, const QList<SyncEvent>& events) const;

  // How far update() has read one log.
  struct LogRead {
    qint64 end = 0;  // bytes of complete lines taken (or, when refused, the file's size)
    qsizetype lines = 0;
    QByteArray last;  // the last line taken, without its newline
    bool refused = false;
  };
  // Reads what rel gained; false when it cannot be opened (gone meanwhile).
  bool updateLog(const QString& rel, const QString& device);
  // Lets go of the events update() took from rel.
  void dropLog(const QString& rel);
  // Takes events just written to rel (this device's), when update() is level with it.
  void tookOwn(const QString& rel, qsizetype firstLine, const QByteArray& bytes,
               const QList<SyncEvent>& events);

  QString m_dir;
  QString m_device;
  SyncKey m_key;
  qint64 m_log = 1;                 // n of the current log-<n>.jsonl
  qsizetype m_lines = 0;            // complete lines in it
  QHash<QString, LogRead> m_reads;  // by relative path
  FolderRead m_read;                // as of the last update
  QStringList m_readFrom;           // the log each of m_read.events came from
};
