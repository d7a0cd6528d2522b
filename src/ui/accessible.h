#pragma once
// Accessibility for the painted elements: the card list is a list, each card an item of
// it named like "Text, 5 minutes ago" (current whenever it is asked), each delete button
// a button in the current language.

// Installs the factory once per process.
void installPanelAccessibility();
