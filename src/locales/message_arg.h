#pragma once
// One named argument of a message: an integer, a text or a point in time.

#include <QString>
#include <QtGlobal>
#include <string_view>
#include <variant>

#include "core/timestamp.h"

namespace locales {

struct MessageArg {
  std::u16string_view name;
  std::variant<qint64, QString, Timestamp> value;
};

}  // namespace locales
