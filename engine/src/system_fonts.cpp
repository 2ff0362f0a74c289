#include "engine/src/system_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include <dlfcn.h>

namespace vaylo::engine {

namespace {

// fontconfig is reached at run time through the copy Qt already loaded (QtGui links it), so the
// build needs no fontconfig headers. Only these calls are used; every pointer stays opaque.
struct Fontconfig {
    using UptoDate = int (*)(void* config);
    using Reinitialize = int (*)();
    using NameParse = void* (*)(const unsigned char* name);
    using ConfigSubstitute = int (*)(void* config, void* pattern, int kind);
    using DefaultSubstitute = void (*)(void* pattern);
    using FontMatch = void* (*)(void* config, void* pattern, int* result);
    using PatternGetString = int (*)(void* pattern, const char* object, int id,
                                     unsigned char** value);
    using PatternDestroy = void (*)(void* pattern);

    UptoDate uptoDate = nullptr;
    Reinitialize reinitialize = nullptr;
    NameParse nameParse = nullptr;
    ConfigSubstitute configSubstitute = nullptr;
    DefaultSubstitute defaultSubstitute = nullptr;
    FontMatch fontMatch = nullptr;
    PatternGetString patternGetString = nullptr;
    PatternDestroy patternDestroy = nullptr;

    bool complete() const {
        return uptoDate && reinitialize && nameParse && configSubstitute && defaultSubstitute &&
               fontMatch && patternGetString && patternDestroy;
    }
};

constexpr int kFcMatchPattern = 0;
constexpr int kFcResultMatch = 0;

template <typename Function>
void resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const Fontconfig& fontconfig() {
    static const Fontconfig api = [] {
        Fontconfig loaded;
        // Stays loaded for the process: Qt keeps using it.
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) {
            resolve(library, "FcConfigUptoDate", loaded.uptoDate);
            resolve(library, "FcInitReinitialize", loaded.reinitialize);
            resolve(library, "FcNameParse", loaded.nameParse);
            resolve(library, "FcConfigSubstitute", loaded.configSubstitute);
            resolve(library, "FcDefaultSubstitute", loaded.defaultSubstitute);
            resolve(library, "FcFontMatch", loaded.fontMatch);
            resolve(library, "FcPatternGetString", loaded.patternGetString);
            resolve(library, "FcPatternDestroy", loaded.patternDestroy);
        }
        return loaded;
    }();
    return api;
}

// The file of the font fontconfig picks for "sans", or an empty text when it has none.
QString anyFontFile(const Fontconfig& fc) {
    void* pattern = fc.nameParse(reinterpret_cast<const unsigned char*>("sans"));
    if (pattern == nullptr) {
        return {};
    }
    fc.configSubstitute(nullptr, pattern, kFcMatchPattern);
    fc.defaultSubstitute(pattern);
    int result = 0;
    void* match = fc.fontMatch(nullptr, pattern, &result);
    fc.patternDestroy(pattern);
    QString file;
    if (match != nullptr) {
        unsigned char* path = nullptr;
        if (fc.patternGetString(match, "file", 0, &path) == kFcResultMatch && path != nullptr) {
            file = QString::fromUtf8(reinterpret_cast<const char*>(path));
        }
        fc.patternDestroy(match);
    }
    return file;
}

}  // namespace

void reloadSystemFonts() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const Fontconfig& fc = fontconfig();
    if (!fc.complete()) {
        return;
    }
    // fontconfig notices changed font folders only every 30 s on its own.
    if (fc.uptoDate(nullptr) == 0) {
        fc.reinitialize();
    }
    // Qt keeps its family table until its font database is invalidated, which its public API
    // does when an application font goes away; the application's own fonts are registered
    // again when the table is rebuilt.
    const QString probe = anyFontFile(fc);
    if (probe.isEmpty()) {
        return;
    }
    const int id = QFontDatabase::addApplicationFont(probe);
    if (id >= 0) {
        QFontDatabase::removeApplicationFont(id);
    }
}

}  // namespace vaylo::engine
