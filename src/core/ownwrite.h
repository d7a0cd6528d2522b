#pragma once
// The hash of the item this program last put on the clipboard, so that the change it
// causes is recognised as our own. Written by whichever thread writes the clipboard, read
// and emptied by the next change callback; its lock guards only the value.

#include <QString>
#include <mutex>

class OwnWriteHash {
public:
  void set(const QString& hash);
  // Returns the value and leaves it empty.
  QString take();

private:
  std::mutex m_mu;
  QString m_hash;
};

// The process-wide holder.
OwnWriteHash& ownWriteHash();
