/*
 * Keeps one expected hash per path under a mutex: a sighting either uses up its own path's hash or
 * replaces the other's.
 */
#include "core/echofilter.h"

void EchoFilter::setActive(bool active) {
  std::lock_guard lock(m_mu);
  m_active = active;
  // A hash left from before the switch could swallow a real copy.
  m_expected[0].clear();
  m_expected[1].clear();
}

bool EchoFilter::echo(CapturePath path, const QString& hash) {
  std::lock_guard lock(m_mu);
  if (!m_active || hash.isEmpty()) return false;
  const int here = int(path);
  const int other = 1 - here;
  if (m_expected[here] == hash) {
    m_expected[here].clear();
    return true;
  }
  m_expected[other] = hash;
  return false;
}

EchoFilter& captureEchoes() {
  static EchoFilter filter;
  return filter;
}
