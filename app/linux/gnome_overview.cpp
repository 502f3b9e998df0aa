#include "app/linux/gnome_overview.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <utility>

namespace zelvan {

namespace {

const QString kShell = QStringLiteral("org.gnome.Shell");
const QString kPath = QStringLiteral("/org/gnome/Shell");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOverviewActive = QStringLiteral("OverviewActive");

// How long the shell's word that the Overview is gone is waited for: its animation is short.
constexpr int kPatienceMs = 3000;

// Hears the shell say that the Overview is gone (it says so once its animation has ended and
// it has let the keyboard go; windows asked for before that are not activated), then ends.
class OverviewLeft final : public QObject {
  Q_OBJECT

 public:
  OverviewLeft(QDBusConnection bus, std::function<void()> left)
      : bus_(std::move(bus)), left_(std::move(left)) {
    bus_.connect(kShell, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(Changed(QString, QVariantMap, QStringList)));
    QTimer::singleShot(kPatienceMs, this, &OverviewLeft::End);
  }

 private Q_SLOTS:
  void Changed(const QString& interface, const QVariantMap& changed, const QStringList&) {
    const auto active = changed.find(kOverviewActive);
    if (interface != kShell || active == changed.end() || active->toBool()) return;
    if (left_) std::exchange(left_, nullptr)();
    End();
  }

 private:
  void End() {
    bus_.disconnect(kShell, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(Changed(QString, QVariantMap, QStringList)));
    left_ = nullptr;
    deleteLater();
  }

  QDBusConnection bus_;
  std::function<void()> left_;
};

}  // namespace

void LeaveGnomeOverview(const QDBusConnection& bus, std::function<void()> left) {
  if (!bus.isConnected()) return;
  new OverviewLeft(bus, std::move(left));
  QDBusMessage call =
      QDBusMessage::createMethodCall(kShell, kPath, kProperties, QStringLiteral("Set"));
  call << kShell << kOverviewActive << QVariant::fromValue(QDBusVariant(false));
  call.setAutoStartService(false);  // a shell that is not running is not started for this
  bus.send(call);
}

}  // namespace zelvan

#include "gnome_overview.moc"
