/*
 * Sends one desktop notification over D-Bus without blocking, and reports through a callback
 * whether the call succeeded.
 */
#include "app/linux/running_notice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#include <utility>

#include "core/user_texts.h"

namespace zelvan {

namespace {
constexpr int kAnswerMs = 5000;  // a server started for the notice may take a moment
}  // namespace

void TellZelvanRuns(const QDBusConnection& bus, std::function<void(bool told)> told) {
  // Here `told` runs before this function returns; otherwise it runs later, from the event loop.
  if (!bus.isConnected()) {
    told(false);
    return;
  }
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Application, id to replace, icon, summary, body, actions, hints, timeout (the server's).
  notify << QString::fromUtf8(texts::kProgramName) << 0u << QStringLiteral("zelvan")
         << QString::fromUtf8(texts::kRunsSummary) << QString::fromUtf8(texts::kRunsBody)
         << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("zelvan")}} << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, kAnswerMs));
  // No parent owns the watcher, so it lives until its answer; whatever `told` captures must last
  // that long too.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [told = std::move(told)](QDBusPendingCallWatcher* answered) {
                     // Deferred, since the watcher is still emitting and its connection holds this
                     // lambda.
                     answered->deleteLater();
                     // A timeout counts as an error too, so silence gives false.
                     told(!answered->isError());
                   });
}

}  // namespace zelvan
