#include "ui/cardtext.h"

#include "locales/catalog_gen.h"

#include <QDir>
#include <QUrl>
#include <chrono>

using namespace std::chrono;

namespace cardtext {

QString kindLabel(const QString& kindWord) {
  if (kindWord == kind::Link) return locales::KindLink();
  if (kindWord == kind::Color) return locales::KindColor();
  if (kindWord == kind::Files) return locales::KindFiles();
  if (kindWord == kind::Image) return locales::KindImage();
  return locales::KindText();
}

QString sourceName(const Item& item) {
  if (item.Source.Name.isEmpty()) return locales::SourceUnknown();
  return locales::SourceCopiedFrom(item.Source.Name);
}

namespace {

// The calendar year of t in the offset it carries.
int yearOf(const Timestamp& t) {
  const qint64 local = t.seconds + t.offsetSeconds;
  const qint64 day = local / 86400 - (local % 86400 < 0 ? 1 : 0);
  return int(year_month_day{sys_days{days{day}}}.year());
}

qint64 rounded(double value) {
  return qint64(value + 0.5);
}

}  // namespace

QString ago(const Timestamp& t, const Timestamp& now) {
  const double s = duration<double>(now.since(t)).count();
  const double minutes = s / 60;
  const double hours = s / 3600;
  if (s < 45) return locales::AgoNow();
  if (s < 90) return locales::AgoMinutes(1);
  if (hours < 1) return locales::AgoMinutes(rounded(minutes));
  if (minutes < 90) return locales::AgoHours(1);
  if (hours < 24) return locales::AgoHours(rounded(hours));
  if (hours < 48) return locales::AgoYesterday();
  if (hours < 720) return locales::AgoDays(rounded(hours / 24));
  if (yearOf(t) == yearOf(now)) return locales::AgoDate(t);
  return locales::AgoDateYear(t);
}

qsizetype codePoints(QStringView text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

QString cut(const QString& text, qsizetype max) {
  qsizetype i = 0;
  for (qsizetype n = 0; n < max; ++n) {
    if (i >= text.size()) return text;
    i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
  }
  if (i >= text.size()) return text;
  return text.left(i) + u'…';
}

QString footer(const Item& item) {
  if (item.Kind == kind::Link) return locales::KindLink();
  if (item.Kind == kind::Color) return locales::KindColor();
  if (item.Kind == kind::Files) return locales::FileCount(item.Files.size());
  if (item.Kind == kind::Image) return locales::ImageSize(item.Width, item.Height);
  // Counted on the text as it is kept (UTF-8), where a line break is always the one byte.
  QString text = locales::CharCount(item.Text.codePoints());
  const QByteArrayView bytes(item.Text.bytes());
  qsizetype end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\n') --end;
  const qsizetype lines = 1 + bytes.first(end).count('\n');
  if (lines > 1) text += QStringLiteral(" · ") + locales::LineCount(lines);
  return text;
}

QString linkHost(const QString& text) {
  const QString t = text.trimmed();
  const QUrl url(t);
  if (!url.isValid()) return t;
  QString host = url.host();
  if (host.contains(u':')) host = u'[' + host + u']';  // an IPv6 address, as written in the link
  if (url.port() != -1) host += u':' + QString::number(url.port());
  if (host.startsWith(u"www.")) host.remove(0, 4);
  return host;
}

PathParts splitPath(const QString& path) {
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  if (slash < 0) {
    // "C:name" keeps its drive as the folder.
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter()) return {path.left(2), path.mid(2)};
    return {QString(), path};
  }
  QString dir = path.left(slash);
  // The root stays a root: "/" and "C:\" rather than nothing and "C:".
  const bool drive = dir.size() == 2 && dir[1] == u':' && dir[0].isLetter();
  if (dir.isEmpty() || drive) dir = path.left(slash + 1);
  return {dir, path.mid(slash + 1)};
}

QString shortDir(const QString& dir, const QString& home) {
  // A home folder of "/" or none at all would turn every path into "~…".
  if (home.isEmpty() || home == u"/" || !dir.startsWith(home)) return dir;
  const QString rest = dir.mid(home.size());
  // Only at a folder boundary: "/home/ann2" is not inside "/home/ann".
  if (!rest.isEmpty() && rest[0] != u'/' && rest[0] != u'\\' && !home.endsWith(u'/') && !home.endsWith(u'\\'))
    return dir;
  return u'~' + rest;
}

QString shortDir(const QString& dir) {
#ifdef Q_OS_WIN
  // "~" means nothing to a Windows user, whose programs show a folder in full, with
  // backslashes whatever the path was written with.
  return QDir::toNativeSeparators(dir);
#else
  static const QString home = QDir::toNativeSeparators(QDir::homePath());
  return shortDir(dir, home);
#endif
}

QString secretName(const QString& rule) {
  if (rule == u"privateKey") return locales::SecretPrivateKey();
  if (rule == u"jwt") return locales::SecretJwt();
  if (rule == u"cloudKey") return locales::SecretCloudKey();
  if (rule == u"github") return locales::SecretGithub();
  if (rule == u"gitlab") return locales::SecretGitlab();
  if (rule == u"slack") return locales::SecretSlack();
  if (rule == u"stripe") return locales::SecretStripe();
  if (rule == u"google") return locales::SecretGoogle();
  return locales::SecretPassword();
}

QString maskedText(const Item& item) {
  return locales::SecretMasked(secretName(item.Secret), item.Text.codePoints());
}

QString forgetText(const Item& item, qint64 lifetimeSeconds, const Timestamp& now) {
  if (item.Pinned) return locales::SecretPinned();
  if (lifetimeSeconds <= 0) return locales::SecretUntilQuit();
  // The panel clock ticks every 30 s and may still show a time before the copy.
  const Timestamp& from = now.before(item.Created) ? item.Created : now;
  const auto left = item.Created.plusSeconds(lifetimeSeconds).since(from);
  const qint64 minutes = std::chrono::ceil<std::chrono::minutes>(left).count();
  return locales::SecretForgetsIn(std::max<qint64>(1, minutes));
}

}  // namespace cardtext
