#pragma once
// The history: an ordered list of immutable items, their image and icon files, and
// "items.json", saved 400 ms after the last change.
//
// Locks: fsMu (the files in "images" and "icons"; held through a whole Add or Clear)
// before mu (the list, limit, expiry and pending save). No file is written while mu is held.

#include "core/error.h"
#include "core/item.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Store;
using StorePtr = std::shared_ptr<Store>;

class Store {
public:
  // Opens (creating) the history folder. Fails when a folder cannot be created or
  // "items.json" exists but cannot be read.
  static Result<StorePtr> OpenStore(const QString& dir);
  ~Store();

  // Called after every change, with no lock held, on the thread that made the change.
  void OnChange(std::function<void()> callback);

  void SetLimit(qint64 n);
  void SetExpireDays(qint64 days);
  void Prune();

  Error Add(Item item, const QByteArray& imageBytes = {});
  void Touch(const QString& id);
  bool Delete(const QString& id);
  void Clear();

  QList<ItemPtr> Search(const QString& query) const;
  ItemPtr Get(const QString& id) const;
  qsizetype Len() const;

  // Writes a pending save at once.
  void Close();

  // The history folder and its files.
  QString dir() const;
  QString imagePath(const QString& fileName) const;
  QString thumbPath(const Item& item) const;
  QString iconPath(const QString& fileName) const;

  // The clock for expiry and Touch; Timestamp::now unless a test sets another.
  // Set it before other threads use the store.
  void setClock(std::function<Timestamp()> clock);

private:
  explicit Store(QString dir);
  void changed();
  void flush();
  void saveLoop();
  QList<ItemPtr> pruneLocked(const Timestamp& now);
  void afterPrune(const QList<ItemPtr>& removed);
  void cleanOrphans();
  void cleanOrphansLocked();
  void removeFiles(const QList<ItemPtr>& items);
  void removeFilesLocked(const QList<ItemPtr>& items);

  struct Private;
  std::unique_ptr<Private> d;
};
