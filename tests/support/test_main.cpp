// Test entry point: a Qt application object exists for the whole run, so timers, queued calls and
// (in GUI tests) widgets work inside gtest tests.
#include <gtest/gtest.h>

#ifdef CHRONAR_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never need a real display; listing the tests (ctest's discovery) runs without one too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
