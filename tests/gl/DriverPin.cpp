// Keeps the GL driver loaded for the whole test run, as the host engine does once pictures
// are made, so the leak check at exit sees the driver's state as still reachable.
#include <gtest/gtest.h>

#include "gl/DriverPin.h"
#include "gl/HeadlessContext.h"

namespace {

class DriverPin : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        auto ctx = vireo::HeadlessContext::create(4, 4, 0, &error);
        if (ctx) vireo::pinGraphicsDriver();  // without a context the tests themselves report it
    }
};

[[maybe_unused]] ::testing::Environment* const pin = ::testing::AddGlobalTestEnvironment(new DriverPin);

}  // namespace
