#pragma once
// The preview of a copied image: at most 720 pixels on its longer side.

#include "core/error.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// The preview's size for a w × h image: unchanged when both sides are at most 720,
// else scaled so the longer side becomes 720 (719 where the product falls just short).
QSize thumbnailSize(qint64 width, qint64 height);

// Decodes png; writes it unchanged when it is small enough, else a Catmull-Rom scaled
// copy encoded at the fastest level. Mode 0600.
Error writeThumbnail(const QString& destination, const QByteArray& png);
