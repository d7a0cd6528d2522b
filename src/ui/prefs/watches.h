#pragma once
// The page's derived values and the watches that apply them to its widgets: each is
// computed by a property binding, so it follows every reactive value it reads (the
// state, the panel, the active language), and applied once at once and again on every
// change of its result.

#include "ui/kit/bind.h"

#include <QProperty>
#include <memory>
#include <utility>
#include <vector>

class Watches {
public:
  template <class T, class Compute, class Apply>
  void bind(Compute compute, Apply apply) {
    auto watch = std::make_unique<Watch<T>>();
    bindTo(watch->value, std::move(compute));
    QProperty<T>* value = &watch->value;
    watch->notifier = value->addNotifier([value, apply] { apply(value->value()); });
    apply(value->value());
    m_watches.push_back(std::move(watch));
  }

  // Ends every watch; nothing is applied afterwards.
  void clear() { m_watches.clear(); }

private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Watch : Base {
    QProperty<T> value;
    QPropertyNotifier notifier;  // declared last: gone before the value it watches
  };
  std::vector<std::unique_ptr<Base>> m_watches;
};
