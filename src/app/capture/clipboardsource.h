#pragma once
// What the clipboard offers right now, for the change callback; UI thread. The toolkit's
// own reading on X11; on Windows the seam's, which names and converts the formats the
// way the capture expects. Valid until the next call.

class QMimeData;

const QMimeData* clipboardNow();
