#pragma once
// The small dialog that asks for the sync folder's passphrase at start, when no keyring
// holds it (or the folder refused the one it held). Enter gives it, Escape or "Not now"
// leaves sync off for this run. What is typed shows as dots and is never shown back.
// Drawn like one card of the settings page, in the appearance the panel follows.

#include "ui/prefs/watches.h"

#include <QByteArray>
#include <QDialog>
#include <QProperty>
#include <functional>
#include <optional>

class QLabel;
class PageButton;
class PassphraseField;

class SyncPassphraseDialog : public QDialog {
  Q_OBJECT
public:
  using Answer = std::function<void(std::optional<QByteArray>)>;
  // answer is called once: with the passphrase, or with nothing when the dialog is
  // cancelled or closed. dark (when given, outliving the dialog) is whether the system
  // appearance is dark. The dialog deletes itself once closed.
  SyncPassphraseDialog(const QString& folder, bool wrong, Answer answer, QProperty<bool>* dark = nullptr,
                       QWidget* parent = nullptr);
  ~SyncPassphraseDialog() override;

  PassphraseField* field() const { return m_field; }
  PageButton* okButton() const { return m_ok; }
  PageButton* cancelButton() const { return m_cancel; }

  void done(int result) override;

private:
  void applyColors(bool isDark);

  Answer m_answer;
  QLabel* m_wrong;
  QLabel* m_text;
  PassphraseField* m_field;
  PageButton* m_ok;
  PageButton* m_cancel;
  // What the field handed over; held only until the answer is given.
  QByteArray m_given;
  Watches m_watches;
};
