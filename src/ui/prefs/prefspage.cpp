#include "ui/prefs/prefspage.h"

#include "locales/catalog_gen.h"
#include "locales/locales.h"
#include "ui/stripview.h"

#include <QPushButton>

PrefsPage::PrefsPage(stripView& view, QWidget* parent) : QWidget(parent), m_view(view) {
  m_done = new QPushButton(this);
  m_done->setText(locales::PrefsDone());
  connect(m_done, &QPushButton::clicked, this, [this] {
    m_view.settingsOpen = false;
    m_view.focusStrip();
  });
  connect(&locales::catalog(), &locales::Catalog::languageChanged, this,
          [this] { m_done->setText(locales::PrefsDone()); });
}

void PrefsPage::refresh() {}

void PrefsPage::resizeEvent(QResizeEvent*) {
  const QSize hint = m_done->sizeHint();
  m_done->setGeometry(width() - hint.width() - 16, height() - hint.height() - 16, hint.width(),
                      hint.height());
}
