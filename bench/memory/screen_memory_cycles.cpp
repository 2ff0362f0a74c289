// Opens and closes one 3D tool screen many times in process, the way the hub pushes and pops it,
// and prints the process's memory after every close: resident set, the allocator's own figures
// (in use, held from the system), resident memory by kind of mapping, and the GPU objects the
// screen's renderers held just before it closed.
//
//   scripts/xvfb-exec.sh build/bench/screen_memory_cycles coin 60
//   screen: coin | dice | wheel | bare-gl (a plain QOpenGLWidget drawing one triangle, no Vaylo
//   code: the driver's own share) | bare-widget (a plain QWidget)
//   options: --flip (coin and dice: one throw per open, waited for)
//            --trim (malloc_trim(0) after every close: what the allocator keeps but could return)
//            --verbose (also the figures while the page is open) --arenas (malloc_info at the end)
//            --maps (resident kB by kind of mapping at cycle 3 and at the end)
//            --keep (end without freeing anything, so that two heaptrack runs of 3 and 13
//            cycles, compared with heaptrack_print --diff, show what each open leaves held)
//
// A line per cycle: "cycle N rss_kb R heap_used_kb U heap_sys_kb S anon_kb A file_kb F gl G
// left L trim_ms T": L objects a closed page left in the window, T the last heap release's time.
#include "app/game/dice_environment.h"
#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/app_services.h"
#include "app/services/audio_player.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "scene3d/heap_release.h"
#include "scene3d/view_host.h"
#include "toolkit/base/channel_client.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/scheduler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTest>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace vaylo;

namespace {

// Sounds go nowhere: the tool measures screens, not the audio plug-in.
class SilentPlayer : public AudioPlayer {
public:
    QCoro::Task<> play(QString) override { co_return; }
    QCoro::Task<> setSource(QString) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> seek(qint64) override { co_return; }
    QCoro::Task<> resume() override { co_return; }
    QCoro::Task<> setVolume(double) override { co_return; }
    QCoro::Task<> setReleaseMode(AudioReleaseMode) override { co_return; }
    QCoro::Task<AudioPlayerState> state() override { co_return AudioPlayerState::stopped; }
    QCoro::Task<> release() override { co_return; }
};

class SilentAudio : public AudioPlayerFactory {
public:
    std::shared_ptr<AudioPlayer> createPlayer() override {
        return std::make_shared<SilentPlayer>();
    }
};

// The bare control: a GL widget with one program and one buffer, as small as GL drawing gets.
class BareGlWidget : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    ~BareGlWidget() override {
        if (!context())
            return;
        makeCurrent();
        glDeleteProgram(m_program);
        glDeleteBuffers(1, &m_buffer);
        glDeleteVertexArrays(1, &m_vao);
        doneCurrent();
    }
    bool drawn() const { return m_frames > 3; }

protected:
    void initializeGL() override {
        initializeOpenGLFunctions();
        const bool es = context()->isOpenGLES();
        const QByteArray header =
            es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
        const QByteArray vs = header +
                              "layout(location=0) in vec2 p; void main(){gl_Position="
                              "vec4(p,0.0,1.0);}";
        const QByteArray fs = header + "out vec4 c; void main(){c=vec4(1.0,0.5,0.2,1.0);}";
        m_program = glCreateProgram();
        for (const auto& [type, source] :
             {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            const GLuint shader = glCreateShader(type);
            const char* text = source.constData();
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);
        const float points[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof points, points, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    void paintGL() override {
        glClearColor(0.1f, 0.1f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(m_program);
        glBindVertexArray(m_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++m_frames;
        update();
    }

private:
    GLuint m_program = 0, m_buffer = 0, m_vao = 0;
    int m_frames = 0;
};

struct Memory {
    long rssKb = 0, anonKb = 0, fileKb = 0;
    long heapUsedKb = 0, heapSysKb = 0;
};

Memory readMemory() {
    Memory m;
    const struct mallinfo2 info = mallinfo2();
    m.heapUsedKb = long((info.uordblks + info.hblkhd) / 1024);
    m.heapSysKb = long((info.arena + info.hblkhd) / 1024);
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    if (smaps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            const auto value = [&line] {
                return line.split(':').value(1).trimmed().split(' ')[0].toLong();
            };
            if (line.startsWith("Rss:"))
                m.rssKb = value();
            else if (line.startsWith("Anonymous:"))
                m.anonKb = value();
        }
        m.fileKb = m.rssKb - m.anonKb;
    }
    return m;
}

// Resident kB by kind of mapping: the heap, anonymous maps (thread arenas, driver buffers, JIT
// code, stacks) and files; anonymous maps are further split by size, since a driver's buffers
// and an arena's 64 MB reservations look different.
void printMappings(const char* when) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::map<std::string, long> byKind;
    std::string kind;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const bool header = fields.size() >= 5 && fields[0].contains('-') && !line.endsWith(" kB");
        if (header) {
            const QList<QByteArray> range = fields[0].split('-');
            const qulonglong kb =
                (range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16)) / 1024;
            const QByteArray name = fields.size() >= 6 ? fields[5] : QByteArray();
            if (name.startsWith('/'))
                kind = fields[1].contains('x') ? "file code" : "file data";
            else if (!name.isEmpty())
                kind = name.toStdString();
            else if (fields[1].contains('x'))
                kind = "anon exec";
            else if (kb == 8192)
                kind = "thread stacks";  // glibc's default 8 MB stacks
            else
                kind = kb >= 60000 ? "anon >=60MB" : kb >= 1024 ? "anon 1-60MB" : "anon <1MB";
        } else if (line.startsWith("Rss:")) {
            byKind[kind] += line.split(':').value(1).trimmed().split(' ')[0].toLong();
        }
    }
    std::printf("maps %s:", when);
    for (const auto& [name, kb] : byKind)
        std::printf(" [%s] %ld", name.c_str(), kb);
    std::printf("\n");
}

// The screens' services: the real ones over an in-memory preferences store, with silent sound.
struct Services {
    MemoryPreferencesStore store;
    HistoryService history{&store};
    CosmeticService cosmetics{&store};
    AnalyticsService analytics;
    SilentAudio silent;
    AudioService audio{silent, Scheduler::system()};
    ShareCardService shares;
    ChannelClient links;
    AppServices app{history,         analytics,           audio, cosmetics, shares,
                    Clock::system(), Scheduler::system(), links};
};

int glObjects(QWidget* screen) {
    int count = 0;
    for (auto* host : screen->findChildren<scene3d::ViewHost*>())
        if (host->renderer())
            count += host->renderer()->gpuObjectCount();
    return count;
}

bool stagesReady(QWidget* screen) {
    const auto hosts = screen->findChildren<scene3d::ViewHost*>();
    if (hosts.isEmpty())
        return false;
    for (auto* host : hosts)
        if (!host->isReady() || host->framesDrawn() < 3)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s coin|dice|wheel|bare-gl|bare-widget [cycles] [--flip] [--trim]\n",
                     argv[0]);
        return 2;
    }
    const QByteArray kind = argv[1];
    int cycles = 30;
    bool flip = false, trim = false, verbose = false, arenas = false, maps = false, keep = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--flip"))
            flip = true;
        else if (!std::strcmp(argv[i], "--trim"))
            trim = true;
        else if (!std::strcmp(argv[i], "--verbose"))
            verbose = true;
        else if (!std::strcmp(argv[i], "--arenas"))
            arenas = true;
        else if (!std::strcmp(argv[i], "--maps"))
            maps = true;
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else
            cycles = std::max(1, std::atoi(argv[i]));
    }
    std::printf("screen %s gl %d\n", kind.constData(), scene3d::ViewHost::glAvailable() ? 1 : 0);

    Services services;
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QTest::qWait(200);

    // One open: build the page, show it full-window, wait for its stage and a few frames (and a
    // throw), then close it as the navigator does (deleteLater) and let the events drain.
    const auto open = [&]() -> int {
        QPointer<QWidget> page;
        std::function<bool()> shown;
        if (kind == "coin") {
            auto* screen = new CoinFlipScreen(services.app, {}, &window);
            page = screen;
            shown = [screen, flip] {
                if (!stagesReady(screen))
                    return false;
                if (!flip)
                    return true;
                if (screen->resultCount() == 0 && !screen->isFlipping()) {
                    auto flipping = screen->flipCoin(GestureStrength::tap());
                    Q_UNUSED(flipping);
                }
                return screen->resultCount() > 0;
            };
        } else if (kind == "dice") {
            DiceRollRequest request;
            request.spec = DiceSpec::multi(DieKind::d6, 2);
            request.environment = &diceEnvironments().front();
            auto* screen = new DiceRollScreen(services.app, request, {}, &window);
            page = screen;
            auto rolled = std::make_shared<bool>(!flip);
            auto started = std::make_shared<bool>(false);
            shown = [screen, rolled, started] {
                if (!stagesReady(screen))
                    return false;
                if (!*started) {
                    *started = true;
                    auto rolling = screen->requestRoll(GestureStrength::tap());
                    QCoro::connect(std::move(rolling), screen, [rolled] { *rolled = true; });
                }
                return *rolled;
            };
        } else if (kind == "wheel") {
            auto* screen = new WheelScreen(services.app, {}, QStringLiteral("wheel"), {}, &window);
            page = screen;
            shown = [screen] { return stagesReady(screen); };
        } else if (kind == "bare-gl") {
            auto* widget = new BareGlWidget;
            widget->setParent(&window);
            page = widget;
            shown = [widget] { return widget->drawn(); };
        } else {
            auto* widget = new QWidget(&window);
            page = widget;
            shown = [] { return true; };
        }
        page->setGeometry(window.rect());
        page->show();
        QElapsedTimer waited;
        waited.start();
        while (!shown() && waited.elapsed() < 20000)
            QTest::qWait(10);
        if (!shown())
            std::fprintf(stderr, "page not ready after 20 s\n");
        QTest::qWait(100);
        const int gl = glObjects(page);
        if (verbose) {
            const Memory m = readMemory();
            std::printf("  open rss_kb %ld heap_used_kb %ld heap_sys_kb %ld\n", m.rssKb,
                        m.heapUsedKb, m.heapSysKb);
        }
        page->hide();
        page->deleteLater();
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Let the views' heap release run, as it would before the user opens the next screen.
        QTest::qWait(400);
        return gl;
    };

    const Memory start = readMemory();
    std::printf("start rss_kb %ld heap_used_kb %ld heap_sys_kb %ld anon_kb %ld file_kb %ld\n",
                start.rssKb, start.heapUsedKb, start.heapSysKb, start.anonKb, start.fileKb);
    for (int i = 1; i <= cycles; ++i) {
        const int gl = open();
        if (trim)
            malloc_trim(0);
        const Memory m = readMemory();
        // Objects a closed page left in the window (a widget parented to the window, not the page).
        const auto left = window.findChildren<QObject*>().size();
        std::printf(
            "cycle %d rss_kb %ld heap_used_kb %ld heap_sys_kb %ld anon_kb %ld file_kb %ld gl %d "
            "left %lld trim_ms %.2f\n",
            i, m.rssKb, m.heapUsedKb, m.heapSysKb, m.anonKb, m.fileKb, gl, qint64(left),
            scene3d::lastFreedHeapReleaseMs());
        if (maps && (i == 3 || i == cycles))
            printMappings(i == 3 ? "cycle 3" : "last");
        std::fflush(stdout);
    }
    std::printf("heap releases after closed views: %d\n", scene3d::freedHeapReleases());
    if (arenas)
        malloc_info(0, stdout);  // per arena: what it holds from the system and what is free
    std::fflush(stdout);
    if (keep)
        std::quick_exit(0);  // free nothing: a heap profiler then lists all that is still held
    return 0;
}
