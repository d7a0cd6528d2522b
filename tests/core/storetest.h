/*
 * Makes items with a fresh ID, a content hash and the current time, and wraps opening a store and
 * reading or writing a file. If a store or a file to write cannot be opened, qFatal ends the whole
 * program, so callers get no error to check.
 */
#pragma once
// Shared helpers for the store tests: items as the capture makes them, and files.

#include "core/item.h"
#include "core/store.h"
#include "support/logcapture.h"

#include <QFile>
#include <QTest>

namespace storetest {

inline Item textItem(const QString& text, const QString& sourceName = {}) {
  Item item;
  item.ID = newID();
  item.Kind = kind::Text;
  item.Text = text;
  item.Hash = hashOf(kind::Text, text.toUtf8());
  item.Source.Name = sourceName;
  item.Created = Timestamp::now();
  return item;
}

inline Item imageItem(const QByteArray& png) {
  Item item;
  item.ID = newID();
  item.Kind = kind::Image;
  item.Width = 1;
  item.Height = 1;
  // The bytes only feed the hash: the item keeps none of them, and its size is 1x1 whatever they
  // hold.
  item.Hash = hashOf(kind::Image, png);
  item.Created = Timestamp::now();
  return item;
}

inline StorePtr open(const QString& dir) {
  Result<StorePtr> store = Store::OpenStore(dir);
  if (!store.ok()) qFatal("OpenStore: %s", qPrintable(store.error().message()));
  return store.value();
}

// A file that cannot be opened reads as empty bytes, just like an empty one.
inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void touchFile(const QString& path, const QByteArray& data = "x") {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(data);
}

}  // namespace storetest
