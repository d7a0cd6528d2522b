// thumbnail IN OUT: writes the preview of the PNG file IN to OUT, as the store does.
// thumbnail --generate photo|screenshot OUT writes one of the generated benchmark inputs.
#include "core/thumbnail.h"
#include "core/files.h"
#include "testimages.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
    const QByteArray png =
        std::strcmp(argv[2], "photo") == 0 ? testimages::photo() : testimages::screenshot();
    const Error e = files::writeFile(QString::fromLocal8Bit(argv[3]), png);
    if (e) std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return e ? 1 : 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: thumbnail IN OUT\n       thumbnail --generate photo|screenshot OUT\n");
    return 2;
  }
  Result<QByteArray> png = files::readFile(QString::fromLocal8Bit(argv[1]));
  if (!png.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(png.error().message()));
    return 1;
  }
  const Error e = writeThumbnail(QString::fromLocal8Bit(argv[2]), png.value());
  if (e) std::fprintf(stderr, "%s\n", qPrintable(e.message()));
  return e ? 1 : 0;
}
