/*
 * Renders the standard shadows once into a small pixmap, then stretches that pixmap around cards
 * of different sizes. makePatch draws each shadow's shape, blurs its alpha and merges the results;
 * patchFor keeps the patch per radius and pixel ratio; drawCardShadow cuts it into nine cells and
 * paints the outer eight. Patch and target both take their outer margins from reach(), so the two
 * must keep using the same figures. Sizes are logical except the pixel buffers and the source
 * rectangles.
 */
#include "ui/kit/shadow.h"

#include "ui/kit/look.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <vector>

namespace look {

namespace {

struct Extent {
  qreal top = 0, right = 0, bottom = 0, left = 0;
};

// Outside the card: blur plus spread, shifted by the vertical offset.
Extent reach() {
  Extent e;
  // A blur of 10, a spread of 2 and an offset of 4 reach 12 to the sides, 8 above and 16 below;
  // the widest shadow wins on each side.
  for (const Shadow& s : standardShadows) {
    const qreal r = s.blur + s.spread;
    e.top = std::max(e.top, r - s.dy);
    e.bottom = std::max(e.bottom, r + s.dy);
    e.left = std::max(e.left, r);
    e.right = std::max(e.right, r);
  }
  return e;
}

// Three box blurs approximate a Gaussian of the given standard deviation (in pixels).
void boxBlurAlpha(std::vector<float>& a, int w, int h, double sigma) {
  if (sigma <= 0) return;
  const int passes = 3;
  // A sigma of 4 gives sqrt(65) / 2, rounded to a radius of 4, so each pass averages 9 pixels. At
  // least 1 keeps a tiny blur from vanishing.
  const int radius = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / passes + 1) / 2)));
  std::vector<float> tmp(a.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {  // horizontal
      float sum = 0;
      for (int x = -radius; x <= radius; ++x) sum += a[y * w + std::clamp(x, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        tmp[y * w + x] = sum / (2 * radius + 1);
        // Slides the window by one pixel, adding the one that enters and dropping the one that
        // leaves, so the cost doesn't grow with the radius. Clamped indices repeat the edge pixel,
        // as in the first sum.
        sum += a[y * w + std::min(x + radius + 1, w - 1)] - a[y * w + std::max(x - radius, 0)];
      }
    }
    for (int x = 0; x < w; ++x) {  // vertical
      float sum = 0;
      for (int y = -radius; y <= radius; ++y) sum += tmp[std::clamp(y, 0, h - 1) * w + x];
      for (int y = 0; y < h; ++y) {
        a[y * w + x] = sum / (2 * radius + 1);
        sum += tmp[std::min(y + radius + 1, h - 1) * w + x] - tmp[std::max(y - radius, 0) * w + x];
      }
    }
  }
}

struct NinePatch {
  QPixmap pixmap;    // at the device pixel ratio
  QMarginsF insets;  // logical size of the fixed borders
};

// The shadows of a card just large enough that its middle row and column are uniform.
NinePatch makePatch(qreal radius, qreal dpr) {
  const Extent e = reach();
  qreal maxBlur = 0, maxDy = 0;
  for (const Shadow& s : standardShadows) {
    maxBlur = std::max(maxBlur, s.blur + s.spread);
    maxDy = std::max(maxDy, std::abs(s.dy));
  }
  const qreal core = radius + maxBlur + maxDy;  // non-uniform band inside the card edge
  // The extra 2 is the stretchable middle. For radius 8, reach 12 and offset 4, core is 24 and the
  // card 50 wide; with 12 of shadow on each side the patch is 74 wide, its fixed borders 36 each.
  const QSizeF card(2 * core + 2, 2 * core + 2);
  const QSizeF whole(card.width() + e.left + e.right, card.height() + e.top + e.bottom);
  const int w = int(std::ceil(whole.width() * dpr));
  const int h = int(std::ceil(whole.height() * dpr));

  std::vector<float> total(size_t(w) * h, 0.f);
  for (const Shadow& s : standardShadows) {
    QImage shape(w, h, QImage::Format_Alpha8);
    shape.fill(0);
    {
      QPainter p(&shape);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(dpr, dpr);
      QRectF r(QPointF(e.left, e.top + s.dy), card);
      r.adjust(-s.spread, -s.spread, s.spread, s.spread);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawRoundedRect(r, radius + s.spread, radius + s.spread);
    }
    std::vector<float> a(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
      // Read row by row because QImage may pad its scan lines, while the float buffer is packed.
      const uchar* line = shape.constScanLine(y);
      for (int x = 0; x < w; ++x) a[y * w + x] = line[x] / 255.f;
    }
    boxBlurAlpha(a, w, h, s.blur / 2 * dpr);  // a blur length is twice the deviation
    const float alpha = s.color.alphaF();
    for (size_t i = 0; i < a.size(); ++i) {
      const float v = a[i] * alpha;
      // Layers combine as source-over: 0.5 over 0.5 gives 0.75, so the total can't pass 1.
      total[i] = total[i] + v * (1 - total[i]);
    }
  }

  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgba(0, 0, 0, int(std::lround(total[y * w + x] * 255)));
  }
  out.setDevicePixelRatio(dpr);
  NinePatch patch;
  patch.pixmap = QPixmap::fromImage(std::move(out));
  patch.insets = QMarginsF(e.left + core, e.top + core, e.right + core, e.bottom + core);
  return patch;
}

const NinePatch& patchFor(qreal radius, qreal dpr) {
  // The returned reference points into the hash, where a later insert may move entries; use it
  // before asking for another patch.
  static QHash<QPair<qreal, qreal>, NinePatch> cache;  // UI thread only
  auto it = cache.find({radius, dpr});
  if (it == cache.end()) it = cache.insert({radius, dpr}, makePatch(radius, dpr));
  return *it;
}

// Splits one axis into its start, middle and end bands; a target shorter than both
// fixed bands takes half of it from each.
struct Bands {
  qreal start, end;
};
// With borders of 36 each, a target of 100 keeps both and leaves 28 to stretch, while a target of
// 60 gets 30 and 30 and no middle.
Bands bands(qreal target, qreal start, qreal end) {
  if (target >= start + end) return {start, end};
  const qreal half = target / 2;
  return {half, half};
}

}  // namespace

qreal shadowReach() {
  const Extent e = reach();
  return std::max({e.top, e.right, e.bottom, e.left});
}

void drawCardShadow(QPainter& painter, const QRectF& card, qreal radius) {
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const NinePatch& patch = patchFor(radius, dpr);
  const Extent e = reach();
  const QRectF target = card.adjusted(-e.left, -e.top, e.right, e.bottom);
  const QSizeF source = patch.pixmap.deviceIndependentSize();

  const Bands bx = bands(target.width(), patch.insets.left(), patch.insets.right());
  const Bands by = bands(target.height(), patch.insets.top(), patch.insets.bottom());
  const qreal tx[4] = {target.left(), target.left() + bx.start, target.right() - bx.end, target.right()};
  const qreal ty[4] = {target.top(), target.top() + by.start, target.bottom() - by.end, target.bottom()};
  // The source bands use the target's lengths, measured from the outer edges, so corners aren't
  // scaled; on a short target their inner parts are left out.
  const qreal sx[4] = {0, bx.start, source.width() - bx.end, source.width()};
  const qreal sy[4] = {0, by.start, source.height() - by.end, source.height()};

  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1) continue;  // under the opaque card
      const QRectF to(QPointF(tx[col], ty[row]), QPointF(tx[col + 1], ty[row + 1]));
      // drawPixmap takes its source rectangle in the pixmap's own pixels, hence the factor dpr.
      const QRectF from(QPointF(sx[col] * dpr, sy[row] * dpr), QPointF(sx[col + 1] * dpr, sy[row + 1] * dpr));
      if (to.isEmpty() || from.isEmpty()) continue;
      painter.drawPixmap(to, patch.pixmap, from);
    }
  }
  painter.restore();
}

void drawSelectedRing(QPainter& painter, const QRectF& card, qreal radius, const QColor& color) {
  // Moving the path out by half the pen width puts the ring's inner edge on the card's edge; the
  // radius grows alike to keep the corners concentric.
  const qreal half = selectedRing / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, selectedRing));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(card.adjusted(-half, -half, half, half), radius + half, radius + half);
  painter.restore();
}

}  // namespace look
