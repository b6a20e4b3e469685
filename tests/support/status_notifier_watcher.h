// The tray host's side of the StatusNotifierItem protocol (what KDE Plasma's panel runs): the
// watcher that items register with, on a session bus of the test's, and a host registered with it.
// Items are then read through their own D-Bus objects, as a host reads them.
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace chronar::test {

class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    static constexpr const char* kService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kPath = "/StatusNotifierWatcher";

    struct Registration {
        QString item;   // what the item sent: its service name (or an object path)
        QString sender; // the unique name of the connection it came from
    };

    // Serves the watcher on `connection` and registers a host with it (the host's name is owned
    // by the same connection); false in `ok()` when the bus refused either name.
    explicit StatusNotifierWatcher(QDBusConnection connection) : connection_(std::move(connection)) {
        const QString host =
            QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
        ok_ = connection_.registerObject(QLatin1String(kPath), this,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                             QDBusConnection::ExportAllProperties) &&
              connection_.registerService(QLatin1String(kService)) && connection_.registerService(host);
        if (ok_) {
            RegisterStatusNotifierHost(host);
        }
    }

    ~StatusNotifierWatcher() override {
        connection_.unregisterService(QLatin1String(kService));
        connection_.unregisterObject(QLatin1String(kPath));
    }

    bool ok() const { return ok_; }
    const std::vector<Registration>& registrations() const { return registrations_; }

    QStringList registeredItems() const {
        QStringList items;
        for (const Registration& r : registrations_) {
            items << r.item;
        }
        return items;
    }
    bool hostRegistered() const { return !hosts_.isEmpty(); }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        registrations_.push_back({service, message.service()});
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString& service) {
        hosts_ << service;
        Q_EMIT StatusNotifierHostRegistered();
    }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection connection_;
    bool ok_ = false;
    QStringList hosts_;
    std::vector<Registration> registrations_;
};

} // namespace chronar::test
