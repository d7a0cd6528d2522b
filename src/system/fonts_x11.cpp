// The font configuration on X11: fontconfig's, which the toolkit's font database asks for.

#include "system/system.h"

#include <fontconfig/fontconfig.h>

namespace sys {

void preloadFonts() {
  // The default configuration is made once per process and swapped in atomically, so a
  // second thread asking at the same time gets the same one.
  FcInit();
}

}  // namespace sys
