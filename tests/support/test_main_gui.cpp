/*
 * Runs the gtest tests under a QApplication, so widgets work.
 */
#include "support/test_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    return chronar::test::runAllTests<QApplication>(argc, argv);
}
