#pragma once
// A test run on a session bus of its own: the bus must exist before the toolkit first
// connects to it, so it is started before the application, and stopped after it.

#include <QApplication>
#include <QProcess>
#include <QTest>

template <class Test>
int runOnPrivateBus(int argc, char** argv) {
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
             QStringLiteral("--print-address=1")});
  if (!bus.waitForReadyRead(10000)) qFatal("dbus-daemon did not start");
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
  int status = 0;
  {
    QApplication app(argc, argv);
    Test test;
    status = QTest::qExec(&test, argc, argv);
  }
  bus.terminate();
  bus.waitForFinished(2000);
  return status;
}
