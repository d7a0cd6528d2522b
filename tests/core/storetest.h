#pragma once
// Shared helpers for the store tests: items as the capture makes them, and the log.

#include "core/item.h"
#include "core/store.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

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
  item.Hash = hashOf(kind::Image, png);
  item.Created = Timestamp::now();
  return item;
}

inline StorePtr open(const QString& dir) {
  Result<StorePtr> store = Store::OpenStore(dir);
  if (!store.ok()) qFatal("OpenStore: %s", qPrintable(store.error().message()));
  return store.value();
}

// Collects what is written to standard error while it lives; lines() has the log
// lines without their date prefix.
class LogCapture {
public:
  LogCapture() {
    m_file.open();
    std::fflush(stderr);
    m_saved = dup(fileno(stderr));
    dup2(m_file.handle(), fileno(stderr));
  }
  ~LogCapture() { restore(); }
  QStringList lines() {
    restore();
    m_file.seek(0);
    QStringList out;
    for (const QString& l : QString::fromUtf8(m_file.readAll()).split(u'\n', Qt::SkipEmptyParts))
      out += l.mid(20);
    return out;
  }

private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, fileno(stderr));
    close(m_saved);
    m_saved = -1;
  }
  QTemporaryFile m_file;
  int m_saved = -1;
};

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
