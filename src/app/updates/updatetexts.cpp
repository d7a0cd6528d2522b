/*
 * Holds the update service's texts as pairs of English and Spanish literals and returns the one
 * for the active language. The functions go through pick(), which asks for the language at each
 * call, so a text fetched after a change of language follows it, while one already on screen stays
 * until fetched again. Placeholders are filled after the choice, so both texts of a pair must
 * carry the same %1 and %2.
 */
#include "app/updates/updatetexts.h"

#include "locales/locales.h"

namespace updates::texts {

namespace {

// English first; the interface's other language second.
QString pick(const char16_t* en, const char16_t* es) {
  // Only "es" gets the second text; any other language falls back to English.
  return QString::fromUtf16(locales::activeLanguage() == u"es" ? es : en);
}

}  // namespace

QString windowTitle() {
  return pick(u"Vellumbox update", u"Actualización de Vellumbox");
}

QString menuItem() {
  return pick(u"Check for updates…", u"Buscar actualizaciones…");
}

QString available(const QString& version, const QString& current) {
  // Both values go in with one arg() call, so a "%2" inside the version is not taken for a
  // placeholder: "1.5.0" and "1.4.0" give "Vellumbox 1.5.0 is available. You have 1.4.0."
  return pick(u"Vellumbox %1 is available. You have %2.", u"Vellumbox %1 está disponible. Tienes la %2.")
      .arg(version, current);
}

QString notesLabel() {
  return pick(u"What's new", u"Novedades");
}

QString install() {
  return pick(u"Install", u"Instalar");
}

QString skip() {
  return pick(u"Skip this version", u"Saltar esta versión");
}

QString later() {
  return pick(u"Later", u"Más tarde");
}

QString cancel() {
  return pick(u"Cancel", u"Cancelar");
}

QString close() {
  return pick(u"Close", u"Cerrar");
}

QString downloading(const QString& version) {
  return pick(u"Downloading Vellumbox %1…", u"Descargando Vellumbox %1…").arg(version);
}

QString progressLabel() {
  return pick(u"Download progress", u"Progreso de la descarga");
}

QString installing() {
  return pick(u"Installing. Vellumbox restarts in a moment.",
              u"Instalando. Vellumbox se reinicia en un momento.");
}

QString upToDate(const QString& version) {
  return pick(u"Vellumbox %1 is the newest version.", u"Vellumbox %1 es la versión más reciente.")
      .arg(version);
}

QString notEnabled() {
  return pick(u"Updates are not enabled for this build.",
              u"Las actualizaciones no están activadas en esta versión.");
}

QString notWritable() {
  return pick(
      u"This copy can't update itself: its folder can't be changed. Update it the way it was installed.",
      u"Esta copia no puede actualizarse sola: su carpeta no se puede cambiar. Actualízala como se instaló.");
}

QString checkFailed(const QString& reason) {
  // The reason is inserted as it comes, in whatever language it was written.
  return pick(u"Couldn't check for updates: %1", u"No se pudo buscar actualizaciones: %1").arg(reason);
}

QString downloadFailed(const QString& reason) {
  return pick(u"Couldn't download the update: %1", u"No se pudo descargar la actualización: %1").arg(reason);
}

QString installFailed(const QString& reason) {
  return pick(u"Couldn't install the update: %1", u"No se pudo instalar la actualización: %1").arg(reason);
}

}  // namespace updates::texts
