#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace zelvan::support {

// Runs the event loop until `done` holds or the time is up; says whether it held.
inline bool RunEventsUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop for a while, for things that must not happen.
inline void RunEventsFor(int milliseconds) {
  RunEventsUntil([] { return false; }, milliseconds);
}

}  // namespace zelvan::support
