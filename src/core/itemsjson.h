#pragma once
// The byte form of "items.json": a compact JSON array of items, and its tolerant reader.

#include "core/error.h"
#include "core/item.h"

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <functional>
#include <optional>

namespace itemsjson {

// Encodes the history; absent (after a clear) is written as null, an empty list as [].
QByteArray encode(const std::optional<QList<ItemPtr>>& items);

// Decodes "items.json". Keys match without regard to case (the last one wins), unknown
// keys are ignored, missing keys and null values leave the field empty, a null top level
// is an empty history, and a null array entry is dropped. A syntax error, invalid UTF-8,
// or a value of the wrong type anywhere rejects the whole file. The items' search text
// is left empty; finish, when given, may fill it in: it is called once for each decoded
// item, on any of the threads that decode them, before the item is shared.
//
// With kDecodeSpare bytes of spare capacity after its data, json is read in place;
// otherwise it is copied first.
constexpr qsizetype kDecodeSpare = 64;
Result<QList<ItemPtr>> decode(const QByteArray& json, const std::function<void(Item&)>& finish = {});

}  // namespace itemsjson
