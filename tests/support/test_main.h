// Test entry point: a Qt application object exists for the whole run, so timers, queued calls and
// (in GUI tests) widgets work inside gtest tests. GUI tests get a QApplication, the others a
// QCoreApplication (test_main_gui.cpp and test_main.cpp).
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace chronar::test {

template <class Application> int runAllTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never need a real display; listing the tests (ctest's discovery) runs without one too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace chronar::test
