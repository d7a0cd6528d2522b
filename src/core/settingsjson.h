#pragma once
// "settings.json" to and from Settings.

#include "core/error.h"
#include "core/settings.h"

#include <QByteArray>

// The file's bytes: two-space indent, keys in declaration order, "excludedApps" left out
// when empty, "<", ">" and "&" escaped, no line break after the final "}".
QByteArray encodeSettings(const Settings& settings);

// Decodes data over settings. A syntax error changes nothing; a value of the wrong type
// leaves that one field as it was while the others are still taken. Keys match without
// regard to case, unknown keys are ignored, null keeps the field. Returns the first error.
Error decodeSettings(const QByteArray& data, Settings& settings);
