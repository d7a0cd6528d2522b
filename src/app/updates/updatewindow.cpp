/*
 * Presents the stages of an update in one modeless dialog and turns the user's choices into
 * signals; the work itself is done by whoever receives them. Each show function first fills the
 * heading, and the notes or the bar's range where they matter, then calls setMode() and present().
 * That order counts: setMode() reads the heading for its accessible name and the notes to decide
 * whether they appear, and present() focuses the button that setMode() chose.
 */
#include "app/updates/updatewindow.h"

#include "locales/catalog_gen.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace updates {

namespace {
// Wide enough for a line of notes, in the font's own units.
constexpr int kWidthInChars = 56;
// Multiplied by the font's line spacing: at 17 pixels a line, the notes are at least 136 pixels
// high.
constexpr int kNotesLines = 8;
}  // namespace

UpdateWindow::UpdateWindow(QWidget* parent)
    : QDialog(parent),
      m_heading(new QLabel(this)),
      m_notesLabel(new QLabel(this)),
      m_notes(new QPlainTextEdit(this)),
      m_progress(new QProgressBar(this)),
      m_install(new QPushButton(this)),
      m_skip(new QPushButton(this)),
      m_later(new QPushButton(this)),
      m_cancel(new QPushButton(this)),
      m_close(new QPushButton(this)) {
  setModal(false);
  m_heading->setWordWrap(true);
  // The heading also shows texts passed in by callers, so tags in them must stay literal.
  m_heading->setTextFormat(Qt::PlainText);
  // The notes are shown as the text they are, never as markup.
  m_notes->setReadOnly(true);
  m_notes->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  m_notes->setTabChangesFocus(true);
  m_notesLabel->setBuddy(m_notes);
  const QFontMetrics metrics(font());
  m_notes->setMinimumHeight(metrics.lineSpacing() * kNotesLines);
  setMinimumWidth(metrics.averageCharWidth() * kWidthInChars);
  m_progress->setTextVisible(true);

  auto* buttons = new QDialogButtonBox(this);
  // The roles only decide where the platform places each button. The box's own accepted and
  // rejected signals are not connected; each button's clicked signal is.
  buttons->addButton(m_install, QDialogButtonBox::AcceptRole);
  buttons->addButton(m_skip, QDialogButtonBox::DestructiveRole);
  buttons->addButton(m_later, QDialogButtonBox::RejectRole);
  buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
  buttons->addButton(m_close, QDialogButtonBox::AcceptRole);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_heading);
  layout->addWidget(m_notesLabel);
  // The stretch of 1 gives the notes the spare height when the window is enlarged.
  layout->addWidget(m_notes, 1);
  layout->addWidget(m_progress);
  layout->addWidget(buttons);

  connect(m_install, &QPushButton::clicked, this, [this] { emit installChosen(); });
  // Skipping does not pass through reject(), which would emit laterChosen() as well.
  connect(m_skip, &QPushButton::clicked, this, [this] {
    hide();
    emit skipChosen();
  });
  // Later and Cancel share reject() with the Escape key, so key and button have the same effect in
  // each mode.
  connect(m_later, &QPushButton::clicked, this, &UpdateWindow::reject);
  connect(m_cancel, &QPushButton::clicked, this, &UpdateWindow::reject);
  connect(m_close, &QPushButton::clicked, this, &QDialog::hide);
}

// Hides without calling QDialog::reject(), so no finished() or rejected() is emitted. While
// installing, or on a message, it only hides the window.
void UpdateWindow::reject() {
  const Mode was = m_mode;
  hide();
  if (was == Mode::Offer) emit laterChosen();
  if (was == Mode::Downloading) emit cancelChosen();
}

// Texts are fetched again at each mode change, which is how a change of language reaches the
// window.
void UpdateWindow::setMode(Mode mode) {
  m_mode = mode;
  setWindowTitle(locales::UpdateWindowTitle());
  m_install->setText(locales::UpdateInstall());
  m_skip->setText(locales::UpdateSkip());
  m_later->setText(locales::UpdateLater());
  m_cancel->setText(locales::UpdateCancel());
  m_close->setText(locales::UpdateClose());
  m_notesLabel->setText(locales::UpdateNotesLabel());
  m_progress->setAccessibleName(locales::UpdateProgressLabel());
  m_notes->setAccessibleName(locales::UpdateNotesLabel());

  const bool offer = mode == Mode::Offer;
  // A release without notes shows neither the empty box nor its label.
  m_notesLabel->setVisible(offer && !m_notes->toPlainText().isEmpty());
  m_notes->setVisible(offer && !m_notes->toPlainText().isEmpty());
  m_install->setVisible(offer);
  m_skip->setVisible(offer);
  m_later->setVisible(offer);
  m_progress->setVisible(mode == Mode::Downloading || mode == Mode::Installing);
  m_cancel->setVisible(mode == Mode::Downloading);
  m_close->setVisible(mode == Mode::Message);

  // Installing also ends up with m_close, which is hidden in that mode; present() therefore tests
  // visibility before giving the focus.
  m_main = offer ? m_install : mode == Mode::Downloading ? m_cancel : m_close;
  for (QPushButton* b : {m_install, m_skip, m_later, m_cancel, m_close}) b->setDefault(b == m_main);
  m_heading->setAccessibleName(m_heading->text());
}

void UpdateWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Back to the panel it was opened over, where the user was.
  if (QWidget* panel = parentWidget(); panel && panel->isVisible()) panel->activateWindow();
}

void UpdateWindow::present() {
  // Asked for from the settings page, the window belongs to the panel: it stays over it,
  // taking the focus from it counts as no blur, and closing gives the focus back there.
  QWidget* active = QApplication::activeWindow();
  // Only a hidden window is moved to another parent, since setParent() hides the widget.
  // Qt::Dialog keeps it a window of its own instead of a child drawn inside the new parent.
  if (!isVisible() && active && active != this && active != parentWidget() &&
      !active->inherits("updates::UpdateWindow"))
    setParent(active, windowFlags() | Qt::Dialog);
  adjustSize();
  show();
  raise();
  activateWindow();
  if (m_main && m_main->isVisible()) m_main->setFocus();
}

void UpdateWindow::showOffer(const QString& version, const QString& current, const QString& notes) {
  m_version = version;
  m_heading->setText(locales::UpdateAvailable(version, current));
  m_notes->setPlainText(notes);
  setMode(Mode::Offer);
  present();
}

// Only the first call of a download opens the window. Later ones just move the bar, so a window
// the user has hidden is not brought back by progress still arriving.
void UpdateWindow::showProgress(qint64 received, qint64 total) {
  if (m_mode != Mode::Downloading) {
    m_heading->setText(locales::UpdateDownloading(m_version));
    // Set again for each download, because showInstalling() leaves the range at 0 to 0.
    m_progress->setRange(0, 1000);
    setMode(Mode::Downloading);
    present();
  }
  // In thousandths: 3,000,000 of 12,000,000 bytes gives 250, shown as 25%. An unknown total keeps
  // the bar at 0 and avoids dividing by zero.
  m_progress->setValue(total > 0 ? int(received * 1000 / total) : 0);
}

void UpdateWindow::showInstalling() {
  m_heading->setText(locales::UpdateInstalling());
  // An empty range makes Qt draw a busy indicator, as the install reports no progress.
  m_progress->setRange(0, 0);
  setMode(Mode::Installing);
  present();
}

void UpdateWindow::showMessage(const QString& text) {
  m_heading->setText(text);
  setMode(Mode::Message);
  present();
}

}  // namespace updates
