#pragma once
// Putting a history item back on the clipboard, in the representations its kind calls for.

#include "core/error.h"
#include "core/item.h"

class Store;

// Notes the item's hash as our own write first (also when the write then fails), so the
// clipboard change it causes is recognised, then writes: files as a file list, an image
// as the bytes of its file in the store's "images" folder, text (links and colours too)
// with its HTML unless plain is set. With primaryToo the same goes into the PRIMARY
// selection, for terminals that paste from there; the capture watches only the clipboard,
// so that second write is never taken for a copy. UI thread.
Error writeItem(const Store& store, const Item& item, bool plain, bool primaryToo = false);
