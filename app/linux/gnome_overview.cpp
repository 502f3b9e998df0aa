#include "app/linux/gnome_overview.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace zelvan {

namespace {

const QString kShell = QStringLiteral("org.gnome.Shell");
const QString kPath = QStringLiteral("/org/gnome/Shell");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOverviewActive = QStringLiteral("OverviewActive");
const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");

// How long the shell's answers are waited for: its animation is short.
constexpr int kPatienceMs = 3000;

QDBusMessage ShellCall(const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(kShell, kPath, kProperties, method);
  call.setAutoStartService(false);  // a shell that is not running is not started for this
  return call;
}

}  // namespace

GnomeOverview::GnomeOverview(QDBusConnection bus, QObject& window)
    : QObject(&window), bus_(std::move(bus)) {
  patience_.setSingleShot(true);
  patience_.setInterval(kPatienceMs);
  connect(&patience_, &QTimer::timeout, this, [this] {
    leaving_.End();
    StopListening();
  });
  window.installEventFilter(this);
}

void GnomeOverview::LeaveForShow(std::function<void()> left) {
  if (!bus_.isConnected()) return;
  const std::uint64_t show = leaving_.Shown();
  // Whether the Overview is open is asked first: leaving one that is closed would hand the
  // keyboard back to this window whenever the user next closes it.
  QDBusMessage get = ShellCall(QStringLiteral("Get"));
  get << kShell << kOverviewActive;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, kPatienceMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, show, left = std::move(left)](QDBusPendingCallWatcher* answered) mutable {
            answered->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *answered;
            const bool open = !reply.isError() && reply.value().variant().toBool();
            switch (leaving_.Read(show, open)) {
              case OverviewLeaving::Step::Nothing:
                return;
              case OverviewLeaving::Step::Leave:
                Leave(false, std::move(left));
                return;
              case OverviewLeaving::Step::LeaveAndListen:
                Leave(true, std::move(left));
                return;
            }
          });
}

void GnomeOverview::Leave(bool listen, std::function<void()> left) {
  // Listened for before asking, so that the shell's word cannot come first.
  if (listen) {
    bus_.connect(kShell, kPath, kProperties, kPropertiesChanged, this,
                 SLOT(Changed(QString, QVariantMap, QStringList)));
  }
  left_ = std::move(left);  // the latest show's proof of the user's action
  patience_.start();
  QDBusMessage set = ShellCall(QStringLiteral("Set"));
  set << kShell << kOverviewActive << QVariant::fromValue(QDBusVariant(false));
  bus_.send(set);
}

// The shell says so once its animation has ended and it has let the keyboard go; windows asked
// for before that are not activated.
void GnomeOverview::Changed(const QString& interface, const QVariantMap& changed,
                            const QStringList&) {
  const auto active = changed.find(kOverviewActive);
  if (interface != kShell || active == changed.end() || active->toBool()) return;
  const bool takeKeyboard = leaving_.Left();
  std::function<void()> left = std::exchange(left_, nullptr);
  StopListening();
  if (takeKeyboard && left) left();
}

bool GnomeOverview::eventFilter(QObject* watched, QEvent* event) {
  // The user has chosen another window, or the window is gone: the wait must not take it back.
  if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) {
    leaving_.End();
    StopListening();
  }
  return QObject::eventFilter(watched, event);
}

void GnomeOverview::StopListening() {
  patience_.stop();
  left_ = nullptr;
  bus_.disconnect(kShell, kPath, kProperties, kPropertiesChanged, this,
                  SLOT(Changed(QString, QVariantMap, QStringList)));
}

}  // namespace zelvan
