#pragma once
// The preview of a copied image: at most 720 pixels on its longer side.

#include "core/error.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// The preview's size for a w × h image: unchanged when both sides are at most 720,
// else scaled so the longer side becomes 720 (719 where the product falls just short).
QSize thumbnailSize(qint64 width, qint64 height);

// The preview's bytes: png itself when it is small enough (once it decodes), else a
// Catmull-Rom scaled copy encoded at the fastest level.
Result<QByteArray> thumbnailBytes(const QByteArray& png);

// Writes thumbnailBytes to destination (mode 0600) through a temporary file and a rename.
Error writeThumbnail(const QString& destination, const QByteArray& png);
