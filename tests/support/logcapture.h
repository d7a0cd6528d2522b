#pragma once
// Collects what is written to standard error while it lives, at the descriptor level,
// so the program's own log lines and Qt's warnings are both caught.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

class LogCapture {
public:
  LogCapture() {
    m_file.open();
    std::fflush(stderr);
    m_saved = dup(fileno(stderr));
    dup2(m_file.handle(), fileno(stderr));
  }
  ~LogCapture() { restore(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything written, as it stands; ends the capture.
  QString text() {
    restore();
    m_file.seek(0);
    return QString::fromUtf8(m_file.readAll());
  }

  // Everything written so far; the capture goes on.
  QString peek() const {
    std::fflush(stderr);
    QFile f(m_file.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  // The log lines without their date prefix; ends the capture.
  QStringList lines() {
    QStringList out;
    for (const QString& l : text().split(u'\n', Qt::SkipEmptyParts)) out += l.mid(20);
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
