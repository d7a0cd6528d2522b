#pragma once
// Turning each clipboard change into at most one history item. The change callback runs on
// the UI thread and only reads what the clipboard offers and who owns it; everything slow
// (hashing, icons, image files) runs on a capture task of its own.

#include "core/echofilter.h"
#include "core/excludedapps.h"
#include "core/item.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Application;
class QMimeData;

// Subscribes to clipboard changes; once, from ready. stopCapture unsubscribes at quit.
void startCapture(Application& app);
void stopCapture(Application& app);

// The change callback, given what the clipboard now offers (null when nothing) and the path
// the change came by: the toolkit's clipboard, or the Wayland seat's beside it.
void clipboardChanged(Application& app, const QMimeData* mime, CapturePath path = CapturePath::Toolkit);

// The capture task's work. ownHash is the own-write hash the change callback took; the
// item's Hash is computed here, off the UI thread. turn, when given, is awaited before the
// item is added, so that copies are added in the order of their changes.
class CaptureTurn;
void capture(Application& app, Item item, const QByteArray& imageBytes, const QString& ownHash,
             SourceApp source, CapturePath path = CapturePath::Toolkit, CaptureTurn* turn = nullptr);

// True when the settings exclude the application; any thread.
bool isExcluded(const Application& app, const SourceApp& source);
bool excludedBy(const SourceApp& source, const QList<ExcludedApp>& excluded);
