/*
 * Finds no problem with any path and runs create as it is.
 */
#include "app/startup/privatepath.h"

QString privatePathProblem(const QString&, PathKind) {
  return {};
}

void withOwnerOnlyFiles(const std::function<void()>& create) {
  create();
}
