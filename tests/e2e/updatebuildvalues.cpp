// The update values of the end-to-end test builds only (never of the shipped program): the
// feed, its key and the certificate of the test's loopback server, given by the test run.
#include "app/updates/buildvalues.h"

#include <QtGlobal>

namespace updates {

BuildValues buildValues() {
  return {qEnvironmentVariable("VELLUMBOX_E2E_UPDATE_FEED"), qEnvironmentVariable("VELLUMBOX_E2E_UPDATE_KEY"),
          QStringLiteral("linux-amd64"),
          QSslCertificate::fromPath(qEnvironmentVariable("VELLUMBOX_E2E_UPDATE_CA"), QSsl::Pem)};
}

}  // namespace updates
