// The toolkit keeps the pattern matcher's JIT stack in a thread_local object. MinGW's
// emulated thread-local storage frees a thread's objects before their destructors run, so
// each worker thread that had matched a pattern ended in a use-after-free; under Wine the
// damage left a lock held that hung the process at exit. Without the JIT there is no such
// object. The patterns are short and run off the UI thread; the switch is read once, at the
// first pattern compiled, so it is set before main.

#include <QByteArray>
#include <QtGlobal>

#ifdef __MINGW32__
namespace {
bool jitOff() {
  qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
  return true;
}
}  // namespace

// Named in the library's link options, so that every program linking it has this object.
extern "C" const bool vellumbox_regexJitOff = jitOff();
#endif
