#pragma once
// The update service's own small window: the offer of a release with its notes (Install,
// Skip this version, Later), the download's progress, and the outcome of a check by hand.
// Driven by the keyboard: Enter installs, Escape is Later (or cancels a download), Tab
// reaches every control.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace updates {

class UpdateWindow : public QDialog {
  Q_OBJECT
public:
  explicit UpdateWindow(QWidget* parent = nullptr);

  enum class Mode { Offer, Downloading, Installing, Message };
  Mode mode() const { return m_mode; }

  void showOffer(const QString& version, const QString& current, const QString& notes);
  void showProgress(qint64 received, qint64 total);
  void showInstalling();
  void showMessage(const QString& text);

signals:
  void installChosen();
  void skipChosen();
  void laterChosen();
  void cancelChosen();

protected:
  void reject() override;
  void hideEvent(QHideEvent* event) override;

private:
  void setMode(Mode mode);
  void present();

  Mode m_mode = Mode::Message;
  QString m_version;
  QLabel* m_heading;
  QLabel* m_notesLabel;
  QPlainTextEdit* m_notes;
  QProgressBar* m_progress;
  QPushButton* m_install;
  QPushButton* m_skip;
  QPushButton* m_later;
  QPushButton* m_cancel;
  QPushButton* m_close;
  QPushButton* m_main = nullptr;  // the default button of the current mode
};

}  // namespace updates
