#include "app/tasks.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace tasks {

namespace {

QThreadPool& pool(int threads) {
  auto* p = new QThreadPool;  // lives as long as the process: tasks may outlast main
  p->setMaxThreadCount(threads);
  return *p;
}

}  // namespace

QThreadPool& captures() {
  static QThreadPool& p = pool(std::max(2, QThread::idealThreadCount()));
  return p;
}

QThreadPool& pastes() {
  // A paste task mostly sleeps; a few let quick pastes each keep their own time.
  static QThreadPool& p = pool(4);
  return p;
}

QThreadPool& notifications() {
  static QThreadPool& p = pool(1);
  return p;
}

void waitForAll() {
  QThreadPool* all[] = {&captures(), &pastes(), &notifications(), QThreadPool::globalInstance()};
  for (;;) {
    bool idle = true;
    for (QThreadPool* p : all) idle = p->waitForDone(0) && idle;
    if (idle) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

}  // namespace tasks
