// The Linux desktop's reduce-motion setting, from where desktops keep it:
//
// - `PortalMotionSource`: the freedesktop settings portal on the session bus
//   (org.freedesktop.portal.Desktop, interface org.freedesktop.portal.Settings): "ReadOne" (or
//   the older "Read") of "enable-animations" in "org.gnome.desktop.interface", followed through
//   its "SettingChanged" signal. Animations off means reduced motion on. The first read is
//   asynchronous: the answer is unknown until the portal replies, and stays unknown when there
//   is no portal or it lacks the key.
// - `KdeMotionSource`: KDE's animation speed factor, [KDE] AnimationDurationFactor in the
//   kdeglobals files (the user's file before the system's); 0 means animations off. The files
//   are watched, so a change made in System Settings arrives while the app runs.
// - `FirstKnownMotionSource`: the first of its sources that knows, so KDE speaks only where the
//   portal has nothing.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/ui/reduced_motion.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;

namespace vaylo {

class PortalMotionSource : public ReducedMotionSource {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kKey = QStringLiteral("enable-animations");

    explicit PortalMotionSource(QDBusConnection bus, QObject* parent = nullptr);
    std::optional<bool> current() const override { return m_reduced; }

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void take(const QVariant& value);

    QDBusConnection m_bus;
    std::optional<bool> m_reduced;
};

class KdeMotionSource : public ReducedMotionSource {
    Q_OBJECT
public:
    // `files` in order of precedence (the first that names the factor decides).
    explicit KdeMotionSource(QStringList files, QObject* parent = nullptr);
    std::optional<bool> current() const override { return m_reduced; }

    // The user's kdeglobals, then the system's, as the XDG base directories place them.
    static QStringList standardFiles();
    // The factor's verdict in one file's text: true for 0, false for any other number,
    // nullopt when the file does not set it.
    static std::optional<bool> parse(const QByteArray& text);

private:
    void reload();
    void rewatch();

    QStringList m_files;
    QFileSystemWatcher* m_watcher;
    std::optional<bool> m_reduced;
};

class FirstKnownMotionSource : public ReducedMotionSource {
    Q_OBJECT
public:
    explicit FirstKnownMotionSource(std::vector<ReducedMotionSource*> sources,
                                    QObject* parent = nullptr);  // takes ownership
    std::optional<bool> current() const override;

private:
    std::vector<ReducedMotionSource*> m_sources;
};

// The portal on the session bus, then KDE's files.
std::unique_ptr<ReducedMotionSource> makeDesktopReducedMotionSource();

}  // namespace vaylo
