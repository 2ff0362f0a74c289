// Hosts that are not Qt programs: the engine brings its own QApplication.

#include "engine_fixture.h"

#include <QApplication>

namespace vaylo::engine::test {
namespace {

// The first engine finds no application and creates a QApplication. The second engine, handed to a
// view controller, reuses that instance. Destroying the first engine leaves the application in
// place, and only destroying the controller, which owns the remaining engine, removes it.
TEST(ApplicationOwner, WithoutAHostApplicationTheEnginesShareOneUntilTheLastShutsDown) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    VayloEngineRef first = createEngine({});
    ASSERT_NE(first, nullptr);
    QCoreApplication* application = QCoreApplication::instance();
    ASSERT_NE(qobject_cast<QApplication*>(application), nullptr);

    EngineSpec spec;
    spec.arguments = {"--content"};
    VayloViewControllerRef controller = VayloViewControllerCreate(100, 100, createEngine(spec));
    ASSERT_NE(VayloViewControllerGetView(controller), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), application);

    EXPECT_TRUE(VayloEngineDestroy(first));
    EXPECT_EQ(QCoreApplication::instance(), application) << "one engine is still running";
    VayloViewControllerDestroy(controller);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Here the host already runs a QCoreApplication, which has no widgets. Engine creation returns
// null, and the host's object stays the current instance.
TEST(ApplicationOwner, AnApplicationWithoutWidgetsCannotHostAnEngine) {
    int argc = 1;
    char name[] = "engine_application_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    EXPECT_EQ(createEngine({}), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), &core);
}

}  // namespace
}  // namespace vaylo::engine::test
