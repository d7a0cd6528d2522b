#pragma once
// Accessibility for the painted elements: the card list is a list whose focused item is
// the selected card, each card an item of it named like "Text, 5 minutes ago" (current
// whenever it is asked), each delete button a button in the current language.

#include <QAccessible>

class Card;

// The interfaces of the card list, its cards and their delete buttons (for
// installAccessibleFactory).
QAccessibleInterface* panelAccessible(const QString& className, QObject* object);

// Tells assistive tools that card, now selected, is the focused item of the list that has
// the focus, so moving through the list is read out card by card.
void announceCard(Card* card);
