/*
 * Adds the given factory to the process-wide list that QAccessible consults.
 */
#include "ui/kit/accessibility.h"

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
  QAccessible::installFactory(factory);
}
