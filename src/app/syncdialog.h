#pragma once
// The small dialog that asks for the sync folder's passphrase at start, when no keyring
// holds it (or the folder refused the one it held). Enter gives it, Escape or "Not now"
// leaves sync off for this run. What is typed shows as dots and is never shown back.

#include <QByteArray>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class SyncPassphraseDialog : public QDialog {
  Q_OBJECT
public:
  using Answer = std::function<void(std::optional<QByteArray>)>;
  // answer is called once: with the passphrase, or with nothing when the dialog is
  // cancelled or closed. The dialog deletes itself once closed.
  SyncPassphraseDialog(const QString& folder, bool wrong, Answer answer, QWidget* parent = nullptr);
  ~SyncPassphraseDialog() override;

  QLineEdit* field() const { return m_field; }
  QPushButton* okButton() const { return m_ok; }

  void done(int result) override;

private:
  Answer m_answer;
  QLabel* m_text;
  QLineEdit* m_field;
  QPushButton* m_ok;
};
