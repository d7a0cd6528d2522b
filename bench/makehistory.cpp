// Writes a generated history folder: makehistory DIR [COUNT] [IMAGE_EVERY]
// (for screenshots and the end-to-end panel benchmarks).

#include "historygen.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: makehistory DIR [COUNT] [IMAGE_EVERY]\n");
    return 2;
  }
  historygen::Options options;
  if (argc > 2) options.count = std::atoi(argv[2]);
  if (argc > 3) options.imageEvery = std::atoi(argv[3]);
  historygen::generate(QString::fromLocal8Bit(argv[1]), options);
  return 0;
}
