#pragma once
// Property bindings without a recorded source location: the toolkit would otherwise keep
// each binding's file name, a path into the build machine's tree, inside the program.

#include <QProperty>
#include <utility>

template <class Property, class Fn>
void bindTo(Property& property, Fn&& fn) {
  property.setBinding(std::forward<Fn>(fn), QPropertyBindingSourceLocation());
}
