// Writes a generated history folder: makehistory DIR [COUNT] [IMAGE_EVERY] [LONG_PERCENT]
// (for screenshots and the end-to-end panel benchmarks).

#include "historygen.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: makehistory DIR [COUNT] [IMAGE_EVERY] [LONG_PERCENT]\n");
    return 2;
  }
  historygen::Options options;
  if (argc > 2) options.count = std::atoi(argv[2]);
  if (argc > 3) options.imageEvery = std::atoi(argv[3]);
  if (argc > 4) options.longPercent = std::atoi(argv[4]);
  historygen::generate(QString::fromLocal8Bit(argv[1]), options);
  return 0;
}
