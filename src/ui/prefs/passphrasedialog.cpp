/*
 * Asks for the passphrase and turns each way of ending into a single call of the answer callback.
 * The field's entered signal fills m_given and accepts; accept, reject and closing the window all
 * arrive in done(), which answers with the passphrase or with nothing. The destructor answers for
 * a dialog destroyed without passing there. Colours are applied through a watch on the appearance.
 */
#include "ui/prefs/passphrasedialog.h"

#include "locales/catalog_gen.h"
#include "ui/kit/look.h"
#include "ui/prefs/pagebuttons.h"
#include "ui/prefs/passphrasefield.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>

using namespace locales;

namespace {

QLabel* textLabel(const look::Text& style, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(look::font(style));
  label->setWordWrap(true);
  // The text can contain a folder's path, which must appear literally; QLabel's automatic format
  // could take tags in it for markup.
  label->setTextFormat(Qt::PlainText);
  // Texts keep the controls' ring margin, so their left edges line up with the field's.
  const int ring = look::controls::ringMargin;
  label->setContentsMargins(ring, ring, ring, ring);
  return label;
}

void setTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

SyncPassphraseDialog::SyncPassphraseDialog(const QString& folder, bool wrong, Answer answer,
                                           QProperty<bool>* dark, QWidget* parent)
    : QDialog(parent),
      m_answer(std::move(answer)),
      m_wrong(wrong ? textLabel(look::prefsAskWrongStyle, SyncAskWrong(), this) : nullptr),
      m_text(textLabel(look::prefsAskTextStyle, SyncAskText(QDir::toNativeSeparators(folder)), this)),
      m_field(new PassphraseField(this)),
      m_ok(new PageButton(PageButton::Kind::Primary, this)),
      m_cancel(new PageButton(PageButton::Kind::Plain, this)) {
  using namespace look::controls;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(SyncAskTitle());
  const look::Box& box = look::prefsAskStyle;
  // The children carry their own ring margin, so it is taken off the padding here: with a padding
  // of 20 and a ring of 3, the layout keeps 17 and the content still starts at 20.
  const QMarginsF pad = box.padding - QMarginsF(ringMargin, ringMargin, ringMargin, ringMargin);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(pad.toMargins());
  column->setSpacing(gapBetween(box.gap));
  if (m_wrong) column->addWidget(m_wrong);
  column->addWidget(m_text);

  m_field->setAccessibleName(SyncAskLabel());
  m_field->setPlaceholderText(SyncAskLabel());
  column->addWidget(m_field);

  auto* row = new QHBoxLayout;
  row->setSpacing(gapBetween(look::prefsFooterStyle.gap));
  row->addStretch(1);
  m_ok->setText(SyncAskOk());
  // textChanged does not fire for the field's initial empty text, so the button has to start
  // disabled.
  m_ok->setEnabled(false);
  m_cancel->setText(SyncAskCancel());
  row->addWidget(m_ok);
  row->addWidget(m_cancel);
  column->addLayout(row);

  // Enter in the field and the Sync button both hand over what is typed, which empties
  // the field; an empty field gives nothing and the dialog stays.
  connect(m_field, &PassphraseField::entered, this, [this](const QString& typed) {
    // Set before accept(), which runs done() at once and reads it there.
    m_given = typed.toUtf8();
    accept();
  });
  connect(m_ok, &QAbstractButton::clicked, m_field, &PassphraseField::enter);
  connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(m_field, &QLineEdit::textChanged, this, [this](const QString& t) { m_ok->setEnabled(!t.isEmpty()); });
  setTabOrder(m_field, m_ok);
  setTabOrder(m_ok, m_cancel);

  // Without a dark property the condition stays false, which gives the light colours.
  m_watches.bind<bool>([dark] { return dark && dark->value(); }, [this](bool d) { applyColors(d); });
  // Its width is the look's; its height what the wrapped texts take at that width.
  ensurePolished();
  setFixedWidth(int(box.width));
  setFixedHeight(heightForWidth(int(box.width)));
  m_field->setFocus(Qt::OtherFocusReason);
}

SyncPassphraseDialog::~SyncPassphraseDialog() {
  // Closed without an answer (the application quitting): that is a Cancel.
  if (m_answer) std::exchange(m_answer, {})(std::nullopt);
  m_given.fill('\0');
}

void SyncPassphraseDialog::done(int result) {
  std::optional<QByteArray> passphrase;
  // Accepting with nothing handed over counts as a cancel. The copy is taken before m_given is
  // overwritten and keeps its bytes.
  if (result == QDialog::Accepted && !m_given.isEmpty()) passphrase = m_given;
  m_given.fill('\0');
  m_given.clear();
  m_field->clear();
  // Answered before the base class closes the dialog, as closing schedules its deletion.
  if (m_answer) std::exchange(m_answer, {})(std::move(passphrase));
  QDialog::done(result);
}

void SyncPassphraseDialog::applyColors(bool isDark) {
  const look::ControlColors& controls = look::controlColors(isDark);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, look::colors(isDark).cardSurface);
  pal.setColor(QPalette::WindowText, look::toneColor(look::prefsAskTextStyle.tone, isDark));
  setPalette(pal);
  setAutoFillBackground(true);
  setTextColor(m_text, look::toneColor(look::prefsAskTextStyle.tone, isDark));
  if (m_wrong) setTextColor(m_wrong, look::toneColor(look::prefsAskWrongStyle.tone, isDark));
  m_field->setColors(controls);
  m_ok->setColors(controls);
  m_cancel->setColors(controls);
}
