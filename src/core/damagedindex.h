#pragma once
// Kept copies of an "items.json" that could not be decoded: "items.json.damaged", then
// "items.json.damaged.1" and so on, never one replaced by another, so each can still be
// recovered by hand. The files their items named stay in "images" and "icons" as long as
// a copy names them.

#include "core/error.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace damagedindex {

// How many copies are kept at most.
inline constexpr int kMaxCopies = 10;

// The name the next copy of indexPath would take, or empty when all are taken.
QString nextName(const QString& indexPath);

// Moves the file at indexPath aside to nextName(); where it cannot be moved, copies it
// there. A file that is gone needs nothing. Fails when there is no free name or neither
// the move nor the copy worked.
Error keep(const QString& indexPath);

// The kept copies of indexPath that exist.
QStringList copies(const QString& indexPath);

// Of candidates (file names in "images" or "icons"), those named in the bytes of a kept
// copy: by their own name, or by the item ID their name starts with. The copies need not
// parse; names are picked out of them as they are.
QSet<QString> namedIn(const QStringList& copies, const QSet<QString>& candidates);

}  // namespace damagedindex
