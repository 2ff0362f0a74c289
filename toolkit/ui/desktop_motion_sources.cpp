#include "toolkit/ui/desktop_motion_sources.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QProcessEnvironment>

#include "toolkit/core/debug_log.h"
#include "toolkit/core/session_bus_probe.h"

namespace vaylo {
namespace {

// The portal answers within milliseconds; a missing one must not hold anything up.
constexpr int kPortalTimeoutMs = 2000;

QVariant unwrapped(QVariant value) {
    // "Read" wraps the value in one more variant than "ReadOne" does.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

PortalMotionSource::PortalMotionSource(QDBusConnection bus, QObject* parent)
    : ReducedMotionSource(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    // The slot's argument types are matched by name: QDBusVariant must be a known type before
    // the first connect, or the connect fails and no change ever arrives.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        // Nobody waits on this source: the line is the only trace of a portal it cannot follow.
        debugPrint("[ReducedMotion] Cannot follow the settings portal: " +
                   m_bus.lastError().message().toStdString());
    read(QStringLiteral("ReadOne"));
}

void PortalMotionSource::read(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (reply.isError()) {
                    // Portals before version 2 have only "Read".
                    if (method == QLatin1String("ReadOne") &&
                        reply.error().type() == QDBusError::UnknownMethod)
                        read(QStringLiteral("Read"));
                    return;
                }
                take(reply.value().variant());
            });
}

void PortalMotionSource::onSettingChanged(const QString& nameSpace, const QString& key,
                                          const QDBusVariant& value) {
    if (nameSpace == kNamespace && key == kKey)
        take(value.variant());
}

void PortalMotionSource::take(const QVariant& value) {
    const QVariant v = unwrapped(value);
    if (v.userType() != QMetaType::Bool)
        return;  // not the boolean the key holds: ignored
    const bool reduced = !v.toBool();
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    emit changed();
}

KdeMotionSource::KdeMotionSource(QStringList files, QObject* parent)
    : ReducedMotionSource(parent),
      m_files(std::move(files)),
      m_watcher(new QFileSystemWatcher(this)) {
    // KDE saves by replacing the file: watch the folders too, to see it come back.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    rewatch();
    reload();
}

QStringList KdeMotionSource::standardFiles() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString home = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    QStringList files{home + QStringLiteral("/kdeglobals")};
    QString dirs = env.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        files << dir + QStringLiteral("/kdeglobals");
    return files;
}

std::optional<bool> KdeMotionSource::parse(const QByteArray& text) {
    bool inKde = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inKde = line == "[KDE]";
            continue;
        }
        if (!inKde)
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        QByteArray key = line.left(eq).trimmed();
        if (key.endsWith("[$i]"))  // an immutable entry is still the entry
            key.chop(4);
        if (key != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double factor = line.mid(eq + 1).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return factor == 0.0;
    }
    return std::nullopt;
}

void KdeMotionSource::rewatch() {
    for (const QString& file : m_files) {
        if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
            m_watcher->addPath(file);
        const QString dir = QFileInfo(file).absolutePath();
        if (QFileInfo::exists(dir) && !m_watcher->directories().contains(dir))
            m_watcher->addPath(dir);
    }
}

void KdeMotionSource::reload() {
    rewatch();
    std::optional<bool> found;
    for (const QString& path : m_files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        found = parse(file.readAll());
        if (found)
            break;
    }
    if (found == m_reduced)
        return;
    m_reduced = found;
    emit changed();
}

FirstKnownMotionSource::FirstKnownMotionSource(std::vector<ReducedMotionSource*> sources,
                                               QObject* parent)
    : ReducedMotionSource(parent), m_sources(std::move(sources)) {
    for (ReducedMotionSource* source : m_sources) {
        source->setParent(this);
        connect(source, &ReducedMotionSource::changed, this, &ReducedMotionSource::changed);
    }
}

std::optional<bool> FirstKnownMotionSource::current() const {
    for (const ReducedMotionSource* source : m_sources) {
        if (const std::optional<bool> answer = source->current())
            return answer;
    }
    return std::nullopt;
}

std::unique_ptr<ReducedMotionSource> makeDesktopReducedMotionSource() {
    // Where no session bus can be found or started, asking for one would only have libdbus fork
    // and fail to run dbus-launch while the first window waits; a connection that never was
    // answers as a failed one does.
    QDBusConnection bus =
        sessionBusMayBeReachable() ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    return std::make_unique<FirstKnownMotionSource>(
        std::vector<ReducedMotionSource*>{new PortalMotionSource(std::move(bus)),
                                          new KdeMotionSource(KdeMotionSource::standardFiles())});
}

}  // namespace vaylo
