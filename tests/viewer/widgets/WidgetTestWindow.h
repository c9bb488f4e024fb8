#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

#include "support/QtApplication.h"

namespace farlink::test {

// A fixture with a top-level window (not shown yet) for widgets under test.
class WidgetWindowTest : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }

    std::unique_ptr<QWidget> window;
};

}  // namespace farlink::test
