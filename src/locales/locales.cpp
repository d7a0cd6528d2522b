#include "locales/locales.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <memory>

#include "locales/embedded_catalogs.h"

namespace locales {

namespace {

QMutex g_mu;
std::unique_ptr<Catalog> g_catalog;  // built once, never replaced
Error g_error;

Catalog* built() {
  QMutexLocker lock(&g_mu);
  if (!g_catalog && !g_error) {
    auto made = Catalog::build(builtInFiles());
    if (!made.ok()) {
      g_error = made.error();
      return nullptr;
    }
    g_catalog = std::move(made).value();
    // Built from a worker thread, it still belongs with the views on the UI thread.
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
      g_catalog->moveToThread(app->thread());
    }
  }
  return g_catalog.get();
}

}  // namespace

QList<Catalog::File> builtInFiles() {
  QList<Catalog::File> files;
  for (const EmbeddedFile& file : embeddedFiles()) {
    files.append(
        {QString::fromUtf8(file.name), QByteArray::fromRawData(reinterpret_cast<const char*>(file.data),
                                                               static_cast<qsizetype>(file.size))});
  }
  return files;
}

Error init() {
  if (built()) return {};
  QMutexLocker lock(&g_mu);
  return g_error;
}

Catalog& catalog() {
  if (Catalog* made = built()) return *made;
  // init has reported the failure and the program stops; until then every text shows as
  // its key rather than crashing.
  static const std::unique_ptr<Catalog> keysOnly =
      std::move(Catalog::build({{QStringLiteral("en.json"), QByteArrayLiteral("{}")}})).value();
  return *keysOnly;
}

QString activeLanguage() {
  Catalog* made = built();
  if (!made) return QString::fromUtf16(kSourceLanguage);
  return QThread::currentThread() == made->thread() ? made->language() : made->currentLanguage();
}

QString formatIn(const QString& language, std::string_view key, std::initializer_list<MessageArg> args) {
  if (Catalog* made = built()) return made->format(language, key, args);
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace locales
