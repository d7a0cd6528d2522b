#pragma once
// The application name a search key was last made for on this thread, with the packed,
// folded tail made from it: consecutive items mostly share their application, and then
// share that tail too. One per thread, destroyed when its thread ends
// (lastsource_unix.cpp, lastsource_windows.cpp).

#include <QByteArray>
#include <QString>

struct LastSource {
  QString name;
  QByteArray rest;
};

// This thread's; nullptr where the platform has no slot left for it.
LastSource* lastSource();
