#pragma once
// Painted controls named for assistive tools. A unit that paints controls of its own answers
// for them with one factory (a class name to an interface) and installs it before the first
// of them is asked about, from each control's constructor: the toolkit keeps a factory once
// however often it is installed, and forgets it with the application.

#include <QAccessible>

void installAccessibleFactory(QAccessible::InterfaceFactory factory);
