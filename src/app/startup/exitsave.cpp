/*
 * Keeps a weak reference to the store given last and closes that store from an atexit handler if
 * it still exists.
 */
#include "app/startup/exitsave.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_mu;
std::weak_ptr<Store> g_store;  // guarded by g_mu
std::atomic_flag g_ran = ATOMIC_FLAG_INIT;

void saveOnExit() {
  if (g_ran.test_and_set()) return;
  StorePtr store;
  {
    std::lock_guard lock(g_mu);
    store = g_store.lock();
  }
  // Closed after g_mu is released, so that lock is never held while the store takes its own.
  if (store) store->Close();
}

}  // namespace

void saveStoreAtExit(const StorePtr& store) {
  {
    std::lock_guard lock(g_mu);
    g_store = store;
  }
  static const bool registered = std::atexit(saveOnExit) == 0;
  (void)registered;
}
