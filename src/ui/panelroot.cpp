/*
 * Builds the panel's children and keeps them, the background and unhandled keys in order. The
 * constructor fills in the shared view's page and editor, and relayout then reads the strip, page
 * and editor back from that view, giving all three the same rectangle under the top bar. The
 * stored notifiers repaint the panel when the backdrop or the appearance changes, and hiding the
 * panel drops the removals kept for undo.
 */
#include "ui/panelroot.h"

#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/kit/look.h"
#include "ui/prefs/prefspage.h"
#include "ui/strippane.h"
#include "ui/stripview.h"
#include "ui/topbar.h"
#include "ui/undonote.h"

#include <QKeyEvent>
#include <QPainter>

PanelRoot::PanelRoot(stripView& view, QWidget* parent) : QWidget(parent), m_view(view) {
  setAttribute(Qt::WA_NoSystemBackground);
  m_topBar = new TopBar(view, this);
  new StripPane(view, this);
  view.prefsPage = new PrefsPage(*view.prefs, this);
  view.prefsPage->hide();
  view.editor = new ItemEditor(view, this);
  // Created after its siblings, so Qt stacks it above them by default.
  m_note = new UndoNote(view, this);
  // In the strip the top bar has room beside its hints, and the note covers no card there.
  m_note->setSpot([this] {
    const QRect free = m_topBar->freeArea().translated(m_topBar->pos());
    // The free area comes in the top bar's own coordinates and is moved into the panel's before
    // use.
    if (!free.isEmpty() && free.width() >= m_note->sizeHint().width()) return UndoNote::Spot{free, false};
    return UndoNote::Spot{m_view.strip ? m_view.strip->geometry() : QRect(), true};
  });
  // A notifier unsubscribes when destroyed, so these are kept as long as the panel.
  m_watches.push_back(view.backdrop.addNotifier([this] { update(); }));
  m_watches.push_back(view.dark.addNotifier([this] { update(); }));
}

void PanelRoot::setCornerRadius(qreal radius) {
  if (radius == m_radius) return;
  m_radius = radius;
  update();
}

void PanelRoot::resizeEvent(QResizeEvent*) {
  relayout();
}

void PanelRoot::relayout() {
  const int bar = m_topBar->height();
  m_topBar->setGeometry(0, 0, width(), bar);
  const QRect rest(0, bar, width(), std::max(0, height() - bar));
  if (m_view.strip) m_view.strip->setGeometry(rest);
  if (m_view.prefsPage) m_view.prefsPage->setGeometry(rest);
  if (m_view.editor) m_view.editor->setGeometry(rest);
  // Last, because the note's spot is computed from the top bar's and the strip's new geometry.
  m_note->place();
}

void PanelRoot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Source mode writes alpha too; with the default mode a transparent fill would leave the old
  // pixels in place.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (m_view.backdrop) {
    p.fillRect(rect(), Qt::transparent);
    return;
  }
  const QColor background = look::panelBackground.pick(m_view.dark);
  if (m_radius <= 0) {
    p.fillRect(rect(), background);
    return;
  }
  p.fillRect(rect(), Qt::transparent);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

void PanelRoot::hideEvent(QHideEvent* event) {
  // The panel hides: what was deleted in it is gone for good.
  m_view.forgetRemovals();
  QWidget::hideEvent(event);
}

void PanelRoot::keyPressEvent(QKeyEvent* event) {
  if (keys::rootKey(m_view, *event)) return event->accept();
  QWidget::keyPressEvent(event);
}
