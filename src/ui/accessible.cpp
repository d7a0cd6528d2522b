/*
 * Gives assistive tools a view of the card list in which the selected card stands in for the
 * keyboard focus. panelAccessible picks an adapter by class name and hands it the widget and, for
 * cards and the list, a reference to the shared stripView. Selection, focus and names are read
 * from there at each query, so nothing has to be kept in step. announceCard then tells listeners
 * that the selection moved.
 */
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
    if (t == QAccessible::Description) return static_cast<Card*>(widget())->accessibleDescription();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    // Compares IDs, not pointers, so the card stays selected after setItem gives it a newer
    // object.
    s.selected = m_view.selected.value() == static_cast<Card*>(widget())->item()->ID;
    // The list's focus is on its selected card, as in any list of items.
    s.focusable = true;
    // Card widgets refuse the focus (Qt::NoFocus), so the base state cannot supply this; it
    // follows from the selection and the list's own focus.
    s.focused = s.selected && m_view.strip && m_view.strip->hasFocus();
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
    // Goes through click(), so the item is removed by the same clicked connection as with the
    // mouse.
    if (action == pressAction()) static_cast<DeleteButton*>(widget())->click();
  }
};

class ListAccessible : public QAccessibleWidget {
public:
  ListAccessible(StripPane* pane, const stripView& view)
      : QAccessibleWidget(pane, QAccessible::List), m_view(view) {}

  QAccessibleInterface* focusChild() const override {
    // A selected ID without a card gives null from value() and falls through to the base answer.
    if (widget()->hasFocus())
      if (Card* card = m_view.cards.value(m_view.selected.value()))
        return QAccessible::queryAccessibleInterface(card);
    return QAccessibleWidget::focusChild();
  }

private:
  const stripView& m_view;
};

}  // namespace

QAccessibleInterface* panelAccessible(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == u"Card") {
    auto* card = static_cast<Card*>(object);
    return new CardAccessible(card, card->view());
  }
  if (className == u"DeleteButton") return new DeleteAccessible(static_cast<DeleteButton*>(object));
  if (className == u"StripPane") {
    auto* pane = static_cast<StripPane*>(object);
    return new ListAccessible(pane, pane->view());
  }
  return nullptr;
}

void announceCard(Card* card) {
  if (!card) return;
  QAccessibleEvent focus(card, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
  QAccessibleEvent selection(card, QAccessible::Selection);
  QAccessible::updateAccessibility(&selection);
}
