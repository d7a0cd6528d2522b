#pragma once
// One copied thing, and the application it came from.

#include "core/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct SourceApp {
  QString Name;
  QString ID;
  QString Path;
  QString Icon;
  QString Color;

  friend bool operator==(const SourceApp&, const SourceApp&) = default;
};

struct Item {
  QString ID;
  QString Kind;  // "text", "link", "color", "image", "files"
  QString Text;
  QString HTML;
  QStringList Files;
  QString Image;
  qint64 Width = 0;
  qint64 Height = 0;
  QString Hash;
  SourceApp Source;
  Timestamp Created;
  QString search;  // folded search text; never stored

  friend bool operator==(const Item&, const Item&) = default;
};

// Items in the store are never changed in place; a change replaces the pointer.
using ItemPtr = std::shared_ptr<const Item>;

namespace kind {
inline const QString Text = QStringLiteral("text");
inline const QString Link = QStringLiteral("link");
inline const QString Color = QStringLiteral("color");
inline const QString Image = QStringLiteral("image");
inline const QString Files = QStringLiteral("files");
}  // namespace kind

// A new identifier: the UTC second of creation and 6 random bytes,
// as in "20260304T081502-3fa94c0b12de" (always 28 characters).
QString newID();

// The content digest: SHA-256 of the kind word, a zero byte and the payload,
// as 64 lower-case hexadecimal digits.
QString hashOf(const QString& kindWord, const QByteArray& payload);
