#include "app/startup/signals.h"

// A GUI process on Windows has no console signals to catch: the end of a session reaches
// it as the toolkit's own quit, which takes the same path.
bool installQuitSignals(std::function<void()>) {
  return true;
}
