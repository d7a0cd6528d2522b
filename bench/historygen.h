#pragma once
// A realistic generated history on disk, for the panel's benchmarks and screenshots: half
// texts (snippets, code, a few long ones, some with HTML), links, colour codes, file lists
// and a fifth images with previews, from a handful of source applications with icons and
// accent colours, copied over the last two months.

#include "core/item.h"
#include "core/itemsjson.h"
#include "core/pngcodec.h"
#include "core/thumbnail.h"
#include "testimages.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace historygen {

namespace detail {

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// The same bytes under another name: a hard link to the first file written with them where
// the file system allows (thousands of full images then cost the disk one each), else a copy.
inline void writeSame(const QString& path, const QByteArray& bytes, QString& first) {
  std::error_code error;
  if (!first.isEmpty()) {
    std::filesystem::create_hard_link(first.toStdU16String(), path.toStdU16String(), error);
    if (!error) return;
  }
  writeFile(path, bytes);
  first = path;
}

// A 64 × 64 icon: a rounded square in a deeper shade of the application's colour with a
// white ring, on a transparent background.
inline QByteArray icon(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int n = 64;
  std::vector<std::uint8_t> px(size_t(n) * n * 4, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int dx = std::max({10 - x, 0, x - 53}), dy = std::max({10 - y, 0, y - 53});
      if (dx * dx + dy * dy > 100) continue;
      std::uint8_t* p = &px[(size_t(y) * n + x) * 4];
      const double d = std::hypot(x - 31.5, y - 31.5);
      const bool ring = d > 11 && d < 17;
      p[0] = ring ? 255 : std::uint8_t(r * 0.7), p[1] = ring ? 255 : std::uint8_t(g * 0.7);
      p[2] = ring ? 255 : std::uint8_t(b * 0.7), p[3] = 255;
    }
  return encodePng(px.data(), n, n).value();
}

struct App {
  const char* name;
  const char* path;
  const char* color;
  std::array<std::uint8_t, 3> rgb;
};

inline const std::array<App, 6> kApps{{
    {"Text Editor", "/usr/bin/text-editor", "#3d7bd9", {61, 123, 217}},
    {"Web Browser", "/usr/bin/web-browser", "#d9583d", {217, 88, 61}},
    {"Terminal", "/usr/bin/terminal", "#2f9e6e", {47, 158, 110}},
    {"Mail", "/usr/bin/mail", "#8a5cd6", {138, 92, 214}},
    {"Files", "/usr/bin/files", "#c9962b", {201, 150, 43}},
    {"Image Viewer", "/usr/bin/image-viewer", "#d64f8f", {214, 79, 143}},
}};

}  // namespace detail

struct Options {
  int count = 2500;
  int imageEvery = 5;  // one item in this many is an image
  int longPercent = 10;  // of the texts, this many in a hundred are long (~4,000 characters), at most 10
  std::uint32_t seed = 1;
};

// Writes items.json, the images with their previews and the icons into the history
// folder dir (made when missing). Returns the items, newest first.
inline QList<ItemPtr> generate(const QString& dir, const Options& options) {
  using namespace std::chrono;
  QDir().mkpath(dir + QStringLiteral("/images"));
  QDir().mkpath(dir + QStringLiteral("/icons"));
  for (size_t a = 0; a < detail::kApps.size(); ++a) {
    const auto& rgb = detail::kApps[a].rgb;
    detail::writeFile(dir + QStringLiteral("/icons/%1.png").arg(a, 16, 10, QChar(u'0')),
                      detail::icon(rgb[0], rgb[1], rgb[2]));
  }
  struct Template {
    QByteArray full;
    qint64 w, h;
  };
  const std::array<Template, 3> images{{
      {testimages::screenshot(1280, 800), 1280, 800},
      {testimages::photo(600, 900), 600, 900},
      {testimages::photo(1600, 500), 1600, 500},
  }};
  std::array<QByteArray, 3> thumbs;
  std::array<QString, 3> firstFull, firstThumb;  // the files the later copies link to
  for (size_t i = 0; i < images.size(); ++i) {
    const QString tmp = dir + QStringLiteral("/images/template.thumb");
    writeThumbnail(tmp, images[i].full);
    QFile f(tmp);
    f.open(QIODevice::ReadOnly);
    thumbs[i] = f.readAll();
    f.close();
    QFile::remove(tmp);
  }

  static const char* const words[] = {"report", "meeting", "café",     "budget", "function",
                                      "return", "value",   "search",   "window", "quarterly",
                                      "España", "draft",   "review",   "notes",  "deploy",
                                      "branch", "invoice", "schedule", "résumé", "tomorrow"};
  std::uint32_t seed = options.seed;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const auto sentence = [&](int n) {
    QString s;
    for (int i = 0; i < n; ++i) {
      if (i) s += (next() % 23 == 0) ? u'\n' : u' ';
      s += QString::fromUtf8(words[next() % (sizeof words / sizeof *words)]);
    }
    return s;
  };

  QList<ItemPtr> items;
  items.reserve(options.count);
  const auto start = time_point_cast<nanoseconds>(system_clock::now());
  for (int i = 0; i < options.count; ++i) {
    auto item = std::make_shared<Item>();
    item->ID = QStringLiteral("20260304T081502-%1").arg(i, 12, 16, QChar(u'0'));
    item->Created = Timestamp::fromSys(
        start - seconds(qint64(i) * 60 * 60 * 24 * 60 / std::max(1, options.count)) - seconds(20), 3600);
    const std::uint32_t pick = next() % 100;
    const bool image = options.imageEvery > 0 && i % options.imageEvery == options.imageEvery - 1;
    if (image) {
      const size_t t = next() % images.size();
      item->Kind = kind::Image;
      item->Image = item->ID + QStringLiteral(".png");
      item->Width = images[t].w;
      item->Height = images[t].h;
      detail::writeSame(dir + QStringLiteral("/images/") + item->Image, images[t].full, firstFull[t]);
      detail::writeSame(dir + QStringLiteral("/images/") + item->ID + QStringLiteral(".thumb.png"), thumbs[t],
                        firstThumb[t]);
    } else if (pick < 16) {
      item->Kind = kind::Link;
      item->Text =
          QStringLiteral("https://www.example.org/%1/%2?page=%3").arg(sentence(1), sentence(1)).arg(i);
    } else if (pick < 22) {
      item->Kind = kind::Color;
      item->Text = QStringLiteral("#%1").arg(next() % 0xffffff, 6, 16, QChar(u'0'));
    } else if (pick < 34) {
      item->Kind = kind::Files;
      const int n = 1 + int(next() % 7);
      for (int f = 0; f < n; ++f)
        item->Files
            << QStringLiteral("/home/user/Documents/%1/%2-%3.pdf").arg(sentence(1), sentence(1)).arg(f);
      item->Text = item->Files.join(u'\n');
    } else {
      item->Kind = kind::Text;
      const std::uint32_t length = next() % 20;
      int n = length < 12 ? 3 + int(length) : length < 18 ? 60 : 600;
      if (n == 600 && options.longPercent < 10 && int(next() % 10) >= options.longPercent) n = 60;
      item->Text = sentence(n);
      if (next() % 6 == 0) item->HTML = QStringLiteral("<p>") + item->Text + QStringLiteral("</p>");
    }
    item->Hash = hashOf(item->Kind == kind::Image ? kind::Image : kind::Text, item->ID.toUtf8());
    if (next() % 10 != 0) {
      const size_t a = next() % detail::kApps.size();
      item->Source.Name = QString::fromUtf8(detail::kApps[a].name);
      item->Source.Path = QString::fromUtf8(detail::kApps[a].path);
      item->Source.ID = item->Source.Path;
      item->Source.Icon = QStringLiteral("%1.png").arg(a, 16, 10, QChar(u'0'));
      item->Source.Color = QString::fromUtf8(detail::kApps[a].color);
    }
    items.append(std::move(item));
  }
  detail::writeFile(dir + QStringLiteral("/items.json"), itemsjson::encode(items));
  return items;
}

}  // namespace historygen
