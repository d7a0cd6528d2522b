#pragma once
// PNG files read into images by the program's own decoder. The toolkit's image reader loads
// every image plug-in it has, and their libraries, the first time it reads anything, even
// when told the format: a few milliseconds on the UI thread for a 32-pixel icon.

#include <QImage>
#include <QString>

// The image in path (a file or a resource), as Format_ARGB32_Premultiplied; null when the
// file cannot be read or is not a PNG within the decoder's limits.
QImage readPngImage(const QString& path);
