#pragma once
// The program's version ("1.4.0"): the CMake project version, compiled into each
// executable from one generated source.

#include <QString>

QString appVersion();
