#pragma once
// Makes the settings page's elements: cards with their titles, header rows, notes,
// links, switches and select lists, each styled from the look and bound to the state
// through the page's watches, so a text follows the language and a condition follows
// the values it reads, without the page being built again.

#include "ui/prefs/watches.h"

#include <QProperty>
#include <QString>
#include <QStringList>
#include <functional>

class CardsArea;
class LinkButton;
class PrefsCard;
class QBoxLayout;
class QLabel;
class QWidget;
class SelectList;
class SwitchButton;
class prefsState;

class PageBuilder {
public:
  using Text = std::function<QString()>;
  using Condition = std::function<bool()>;
  using Action = std::function<void()>;

  PageBuilder(prefsState& state, Watches& watches, CardsArea* area);

  prefsState& state;
  Watches& watches;
  CardsArea* const area;

  // A new card at the end of the area, with a plain title when one is given.
  PrefsCard* card(Text title = {});
  // A header row: the title, growing, and a switch at the end of the row, bound to
  // value; changed runs after a click has written the new value. With canAct the switch
  // is enabled only while it holds, and drawn off otherwise, whatever value says: a
  // switch that cannot act must not look as if it were on.
  SwitchButton* headerSwitch(PrefsCard* card, Text title, QProperty<bool>& value, Text accessibleName,
                             Action changed, Condition canAct = {});
  // A select list bound to value; changed runs after a choice has written it.
  SelectList* select(PrefsCard* card, QStringList options, std::function<QString(const QString&)> label,
                     QProperty<QString>& value, Text accessibleName, Action changed);
  // A note, hidden while its text is empty.
  QLabel* note(QWidget* parent, QBoxLayout* layout, Text text);
  QLabel* note(PrefsCard* card, Text text);
  // A link at the start of the layout's cross axis.
  LinkButton* link(QWidget* parent, QBoxLayout* layout, Text text, Action clicked);
  // A row with the page's row style, added to the card.
  QBoxLayout* row(PrefsCard* card, QWidget** rowWidget = nullptr);

  // Shown while the condition holds. When it hides with the focus inside, the focus goes to
  // heir (when given) rather than on to whatever control follows.
  void visibleWhile(QWidget* widget, Condition condition, QWidget* heir = nullptr);
  // Busy (drawn disabled, taking no toggle, keeping the focus) while the condition holds.
  void busyWhile(SwitchButton* widget, Condition condition);
  void enabledWhile(QWidget* widget, Condition condition);
  void accessibleName(QWidget* widget, Text name);
  // Applies the controls' colours of the current appearance, now and on every change.
  void colored(SwitchButton* widget);
  void colored(SelectList* widget);
  void colored(LinkButton* widget);
  void styled(QLabel* label, bool title);

  // The layout of a card's column.
  static QBoxLayout* layoutOf(PrefsCard* card);

private:
  // Whether the appearance is dark, as a condition for a watch.
  Condition dark() const;
};
