/*
 * Asks for one line of hidden text and passes it to a callback. The constructor builds the form
 * and ties the buttons to accept() and reject(), both of which end in done(). There the typed text
 * is taken, the field cleared and the callback called. Both done() and the destructor empty
 * m_answer as they use it, so only the first of them gives an answer.
 */
#include "app/syncdialog.h"

#include "locales/catalog_gen.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace locales;

SyncPassphraseDialog::SyncPassphraseDialog(const QString& folder, bool wrong, Answer answer, QWidget* parent)
    : QDialog(parent),
      m_answer(std::move(answer)),
      m_text(new QLabel(this)),
      m_field(new QLineEdit(this)),
      m_ok(new QPushButton(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(SyncAskTitle());
  auto* column = new QVBoxLayout(this);
  m_text->setWordWrap(true);
  // Plain text, so that a folder name with characters such as < or & is shown as it is.
  m_text->setTextFormat(Qt::PlainText);
  QString text = SyncAskText(QDir::toNativeSeparators(folder));
  if (wrong) text = SyncAskWrong() + u'\n' + text;
  m_text->setText(text);
  column->addWidget(m_text);
  m_field->setEchoMode(QLineEdit::Password);
  m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  m_field->setAccessibleName(SyncAskLabel());
  m_field->setPlaceholderText(SyncAskLabel());
  column->addWidget(m_field);
  auto* buttons = new QDialogButtonBox(this);
  m_ok->setText(SyncAskOk());
  m_ok->setDefault(true);
  m_ok->setEnabled(false);
  auto* cancel = new QPushButton(SyncAskCancel(), this);
  buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_field, &QLineEdit::textChanged, this,
          [this](const QString& t) { m_ok->setEnabled(!t.isEmpty()); });
  m_field->setFocus(Qt::OtherFocusReason);
}

SyncPassphraseDialog::~SyncPassphraseDialog() {
  // Closed without an answer (the application quitting): that is a Cancel.
  if (m_answer) std::exchange(m_answer, {})(std::nullopt);
}

void SyncPassphraseDialog::done(int result) {
  std::optional<QByteArray> passphrase;
  // Read before the field is cleared; an accept with an empty field counts as a cancel.
  if (result == QDialog::Accepted && !m_field->text().isEmpty()) passphrase = m_field->text().toUtf8();
  m_field->clear();
  // m_answer is emptied before the call, so a callback that leads back here finds nothing to call
  // twice.
  if (m_answer) std::exchange(m_answer, {})(std::move(passphrase));
  QDialog::done(result);
}
