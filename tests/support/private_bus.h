#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

#include "support/qt_wait.h"

namespace zelvan::support {

// A session bus of the test's own (dbus-daemon with `config`, which names no service folders),
// ended with the test, with the test's connection to it.
class PrivateBus {
 public:
  explicit PrivateBus(const QString& config) {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!daemon_.waitForReadyRead(10000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    name_ = QStringLiteral("private-bus-%1").arg(daemon_.processId());
  }
  ~PrivateBus() {
    for (auto& process : services_) Stop(*process);
    QDBusConnection::disconnectFromBus(name_);
    Stop(daemon_);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const QString& address() const { return address_; }
  QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, name_); }

  // Starts a program on the bus and waits until it owns `name`; false when it never does.
  bool StartService(const QString& program, const QStringList& arguments, const QString& name) {
    auto& process = *services_.emplace_back(std::make_unique<QProcess>());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) return false;
    QDBusConnection bus = connection();
    return RunEventsUntil([&] {
             return bus.interface()->isServiceRegistered(name).value() ||
                    process.state() == QProcess::NotRunning;
           }) &&
           process.state() == QProcess::Running;
  }

 private:
  static void Stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished();
  }

  QProcess daemon_;
  QString address_;
  QString name_;
  std::vector<std::unique_ptr<QProcess>> services_;
};

}  // namespace zelvan::support
