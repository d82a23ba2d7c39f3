#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <ctime>

#include "ui/message_boxes.hpp"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A machine zone far from both UTC and the results service's clock (a different date for
    // much of the service's day), so nothing passes by reading feed times on the machine's zone.
    setenv("TZ", "America/Vancouver", 1);
    tzset();
    QApplication app(argc, argv);
    // Nothing a test runs may read or write the user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
