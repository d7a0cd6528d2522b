#include "ui/accessible.h"

#include "locales/catalog_gen.h"
#include "ui/card.h"
#include "ui/strippane.h"
#include "ui/stripview.h"

#include <QAccessibleWidget>

namespace {

class CardAccessible : public QAccessibleWidget {
public:
  CardAccessible(Card* card, const stripView& view)
      : QAccessibleWidget(card, QAccessible::ListItem), m_view(view) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<Card*>(widget())->accessibleText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = m_view.selected.value() == static_cast<Card*>(widget())->item()->ID;
    return s;
  }

private:
  const stripView& m_view;
};

class DeleteAccessible : public QAccessibleWidget {
public:
  explicit DeleteAccessible(DeleteButton* button) : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked(bool)"));
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return locales::DeleteItem();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<DeleteButton*>(widget())->click();
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == u"Card") {
    auto* card = static_cast<Card*>(object);
    return new CardAccessible(card, card->view());
  }
  if (className == u"DeleteButton") return new DeleteAccessible(static_cast<DeleteButton*>(object));
  if (className == u"StripPane")
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::List);
  return nullptr;
}

}  // namespace

void installPanelAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}
