#pragma once

#include <QApplication>

namespace farlink::test {

// The one application object that widget tests need, made on first use on
// the test's main thread and kept for the rest of the program.
inline QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "farlink-tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

}  // namespace farlink::test
