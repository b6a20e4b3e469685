/*
 * Runs the gtest tests under a QCoreApplication, without widgets.
 */
#include "support/test_main.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    return chronar::test::runAllTests<QCoreApplication>(argc, argv);
}
