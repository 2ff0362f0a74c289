// The desktop's reduce-motion setting on Linux: the settings portal (over a private session bus
// with a scripted portal on it), KDE's kdeglobals, and the delivery of a change to the views.
#include "toolkit/ui/reduced_motion.h"
#include "tests/support/wait.h"
#include "toolkit/ui/desktop_motion_sources.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace vaylo {
namespace {

// A settings portal that answers from a table, as either portal version.
class ScriptedPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool hasReadOne = true;
    std::map<std::pair<QString, QString>, QVariant> values;
    int reads = 0;

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return lookup(nameSpace, key);
    }
    // Version 1 wraps the value in one more variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const QDBusVariant inner = lookup(nameSpace, key);
        return QDBusVariant(QVariant::fromValue(inner));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant lookup(const QString& nameSpace, const QString& key) {
        ++reads;
        const auto it = values.find({nameSpace, key});
        if (it == values.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(it->second);
    }
};

// Counts the settings changes of one namespace that reach the app: a change sent after others
// by the same portal arrives after them, so seeing it means those have been handled.
class BarrierListener : public QObject {
    Q_OBJECT
public:
    static inline const QString kNamespace = QStringLiteral("vaylo.test.barrier");
    int seen = 0;

public slots:
    void onSettingChanged(const QString& nameSpace, const QString&, const QDBusVariant&) {
        if (nameSpace == kNamespace)
            ++seen;
    }
};

// A private bus for one test: its own dbus-daemon, a connection for the portal and one for the
// app, both closed and the daemon ended afterwards.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_dir.isValid());
        // No service folders: nothing on this bus is started on demand.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "busconfig.dtd\">\n<busconfig><type>session</type>"
                       "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                       "<policy context=\"default\"><allow send_destination=\"*\" "
                       "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                       "</policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForStarted(test::kHangMs));
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(test::kHangMs)) << "no bus address";
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("scripted-portal")));
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("app")));
        ASSERT_TRUE(m_service->isConnected()) << m_service->lastError().message().toStdString();
        ASSERT_TRUE(m_client->isConnected());
    }

    void TearDown() override {
        setReducedMotionSource(nullptr);
        m_service.reset();
        m_client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("scripted-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000))
                m_daemon.kill();
        }
    }

    void publish(ScriptedPortal& portal) {
        ASSERT_TRUE(m_service->registerObject(
            PortalMotionSource::kPath, &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(m_service->registerService(PortalMotionSource::kService));
    }

    // Sends a change of a namespace no source follows, after whatever `portal` sent before, and
    // waits until the app has it: everything the portal sent earlier has then been handled.
    void passBarrier(ScriptedPortal& portal) {
        BarrierListener listener;
        ASSERT_TRUE(m_client->connect(PortalMotionSource::kService, PortalMotionSource::kPath,
                                      PortalMotionSource::kInterface,
                                      QStringLiteral("SettingChanged"), &listener,
                                      SLOT(onSettingChanged(QString, QString, QDBusVariant))));
        emit portal.SettingChanged(BarrierListener::kNamespace, PortalMotionSource::kKey,
                                   QDBusVariant(true));
        EXPECT_TRUE(test::waitUntil([&] { return listener.seen == 1; }));
        m_client->disconnect(PortalMotionSource::kService, PortalMotionSource::kPath,
                             PortalMotionSource::kInterface, QStringLiteral("SettingChanged"),
                             &listener, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
};

const std::pair<QString, QString> kAnimations{PortalMotionSource::kNamespace,
                                              PortalMotionSource::kKey};

// Whether a read of the portal's sources under `source` still waits for its answer (a fallback
// read is asked before the answer that led to it is let go).
bool portalReadPending(const QObject& source) {
    return !source.findChildren<QDBusPendingCallWatcher*>().isEmpty();
}

TEST_F(PrivateBus, PortalAnswerAndItsChangesAreFollowed) {
    ScriptedPortal portal;
    portal.values[kAnimations] = false;  // animations off
    publish(portal);
    PortalMotionSource source(*m_client);
    QSignalSpy changed(&source, &ReducedMotionSource::changed);
    EXPECT_FALSE(source.current().has_value());  // not answered yet: nothing is waited for
    ASSERT_TRUE(changed.wait(test::kHangMs));
    EXPECT_EQ(source.current(), std::optional<bool>(true));

    // Another key, or another namespace, is not ours.
    emit portal.SettingChanged(PortalMotionSource::kNamespace, QStringLiteral("cursor-size"),
                               QDBusVariant(true));
    emit portal.SettingChanged(QStringLiteral("org.kde.kdeglobals.KDE"), PortalMotionSource::kKey,
                               QDBusVariant(true));
    emit portal.SettingChanged(PortalMotionSource::kNamespace, PortalMotionSource::kKey,
                               QDBusVariant(true));
    passBarrier(portal);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(source.current(), std::optional<bool>(false));
}

TEST_F(PrivateBus, AnOlderPortalIsReadThroughRead) {
    ScriptedPortal portal;
    portal.hasReadOne = false;
    portal.values[kAnimations] = false;
    publish(portal);
    PortalMotionSource source(*m_client);
    QSignalSpy changed(&source, &ReducedMotionSource::changed);
    ASSERT_TRUE(changed.wait(test::kHangMs));
    EXPECT_EQ(source.current(), std::optional<bool>(true));
}

TEST_F(PrivateBus, KdeSpeaksOnlyWhereThePortalHasNoAnswer) {
    const QString kdeglobals = m_dir.filePath(QStringLiteral("kdeglobals"));
    QFile file(kdeglobals);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nColorScheme=BreezeDark\n\n[KDE]\nAnimationDurationFactor=0\n");
    file.close();

    ScriptedPortal portal;  // no such key
    publish(portal);
    FirstKnownMotionSource both(
        {new PortalMotionSource(*m_client), new KdeMotionSource({kdeglobals})});
    EXPECT_EQ(both.current(), std::optional<bool>(true));  // KDE's file, read at once
    // The portal's "not found" arrives.
    ASSERT_TRUE(test::waitUntil([&] { return portal.reads > 0 && !portalReadPending(both); }));
    EXPECT_EQ(portal.reads, 1);
    EXPECT_EQ(both.current(), std::optional<bool>(true));

    // Once the portal knows, it decides.
    QSignalSpy changed(&both, &ReducedMotionSource::changed);
    emit portal.SettingChanged(PortalMotionSource::kNamespace, PortalMotionSource::kKey,
                               QDBusVariant(true));
    ASSERT_TRUE(changed.wait(test::kHangMs));
    EXPECT_EQ(both.current(), std::optional<bool>(false));
}

TEST_F(PrivateBus, NoPortalOnTheBusMeansUnknown) {
    PortalMotionSource source(*m_client);
    ASSERT_TRUE(portalReadPending(source));
    ASSERT_TRUE(test::waitUntil([&] { return !portalReadPending(source); }));  // the bus refused
    EXPECT_FALSE(source.current().has_value());
}

// A widget that counts the theme changes it is sent.
class ThemeListener : public QWidget {
public:
    int themeChanges = 0;
    bool seen = false;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ThemeChange) {
            ++themeChanges;
            seen = reducedMotion();  // what a view reads when told
        }
        QWidget::changeEvent(event);
    }
};

TEST_F(PrivateBus, ADesktopChangeReachesEveryViewWhileTheAppRuns) {
    ScriptedPortal portal;
    portal.values[kAnimations] = true;
    publish(portal);
    setReducedMotionOverride(std::nullopt);
    QWidget window;
    auto* view = new ThemeListener;
    view->setParent(&window);
    QSignalSpy notified(reducedMotionNotifier(), &ReducedMotionNotifier::changed);

    auto owned = std::make_unique<PortalMotionSource>(*m_client);
    const PortalMotionSource* source = owned.get();
    setReducedMotionSource(std::move(owned));
    ASSERT_TRUE(test::waitUntil([&] { return source->current().has_value(); }));  // answered
    EXPECT_FALSE(reducedMotion());
    EXPECT_EQ(view->themeChanges, 0);  // the answer did not change: nothing to tell

    emit portal.SettingChanged(PortalMotionSource::kNamespace, PortalMotionSource::kKey,
                               QDBusVariant(false));
    ASSERT_TRUE(notified.wait(test::kHangMs));
    EXPECT_TRUE(reducedMotion());
    EXPECT_EQ(notified.last().at(0).toBool(), true);
    EXPECT_EQ(view->themeChanges, 1);
    EXPECT_TRUE(view->seen);

    // A test's override holds the answer and is not disturbed.
    setReducedMotionOverride(false);
    emit portal.SettingChanged(PortalMotionSource::kNamespace, PortalMotionSource::kKey,
                               QDBusVariant(true));
    ASSERT_TRUE(test::waitUntil([&] { return source->current() == std::optional<bool>(false); }));
    EXPECT_FALSE(reducedMotion());
    EXPECT_EQ(view->themeChanges, 1);
    setReducedMotionOverride(std::nullopt);
    EXPECT_FALSE(reducedMotion());
}

TEST(KdeMotion, TheAnimationFactorOfTheKdeGroupDecides) {
    struct Row {
        const char* text;
        std::optional<bool> reduced;
    };
    const std::vector<Row> rows = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.0\n", true},
        {"[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"[KDE]\nAnimationDurationFactor[$i]=0\n", true},
        {"[KDE]\n  AnimationDurationFactor = 0  \n", true},
        {"[KDE]\nSingleClick=false\n", std::nullopt},
        {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"# AnimationDurationFactor=0\n[KDE][Colors]\nAnimationDurationFactor=0\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KdeMotionSource::parse(row.text), row.reduced) << row.text;
}

TEST(KdeMotion, TheUsersFileComesFirstAndItsReplacementIsSeen) {
    QTemporaryDir user, system;
    const QString userFile = user.filePath(QStringLiteral("kdeglobals"));
    const QString systemFile = system.filePath(QStringLiteral("kdeglobals"));
    auto write = [](const QString& path, const QByteArray& text) {
        // As KDE saves: a new file put in place of the old one.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    };
    write(systemFile, "[KDE]\nAnimationDurationFactor=0\n");
    KdeMotionSource source({userFile, systemFile});
    EXPECT_EQ(source.current(), std::optional<bool>(true));  // only the system's file says

    QSignalSpy changed(&source, &ReducedMotionSource::changed);
    write(userFile, "[KDE]\nAnimationDurationFactor=1\n");
    ASSERT_TRUE(changed.wait(test::kHangMs));
    EXPECT_EQ(source.current(), std::optional<bool>(false));

    write(userFile, "[KDE]\nAnimationDurationFactor=0\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.current() == std::optional<bool>(true); },
                                test::kHangMs));
}

}  // namespace
}  // namespace vaylo

#include "reduced_motion_test.moc"
