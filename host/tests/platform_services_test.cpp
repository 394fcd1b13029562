/*
 * Tests PlatformServices, a registry that owns services through unique_ptr and accepts them only
 * in the fixed order of ServiceKind. add refuses a kind that ranks before one already added, a
 * second service of the same kind, and null; its error names the refused kind, and kinds may be
 * skipped. find returns the registered service or null. registerPlatformServices adds a list under
 * the same rule and fails at a service that is out of order. FakeService only reports the kind it
 * was built with.
 */
#include "platform/services.h"

#include <gtest/gtest.h>

using namespace corvane::platform;

namespace {
class FakeService : public PlatformService {
public:
    explicit FakeService(ServiceKind kind) : m_kind(kind) {}
    ServiceKind kind() const override { return m_kind; }

private:
    ServiceKind m_kind;
};
}  // namespace

TEST(PlatformServices, RegisterInTheFixedOrderOnly) {
    PlatformServices services;
    EXPECT_TRUE(services.add(std::make_unique<FakeService>(ServiceKind::DeepLinks)));
    EXPECT_TRUE(services.add(std::make_unique<FakeService>(ServiceKind::GlobalShortcuts)));  // gaps are fine
    auto back = services.add(std::make_unique<FakeService>(ServiceKind::Notifications));
    ASSERT_FALSE(back);
    // Notifications ranks before GlobalShortcuts, so adding it after that one is refused.
    EXPECT_NE(back.error().message.find("notifications"), std::string::npos);
    EXPECT_FALSE(services.add(std::make_unique<FakeService>(ServiceKind::GlobalShortcuts)));  // twice
    EXPECT_FALSE(services.add(nullptr));
    EXPECT_TRUE(services.add(std::make_unique<FakeService>(ServiceKind::Updater)));
    EXPECT_NE(services.find(ServiceKind::DeepLinks), nullptr);
    EXPECT_EQ(services.find(ServiceKind::Notifications), nullptr);
    EXPECT_EQ(services.find(ServiceKind::StartAtLogin), nullptr);
}

TEST(PlatformServices, RegistersTheGivenServicesAndStopsAtOneOutOfOrder) {
    PlatformServices services;
    std::vector<std::unique_ptr<PlatformService>> inOrder;
    inOrder.push_back(std::make_unique<FakeService>(ServiceKind::DeepLinks));
    inOrder.push_back(std::make_unique<FakeService>(ServiceKind::Notifications));
    inOrder.push_back(std::make_unique<FakeService>(ServiceKind::StartAtLogin));
    EXPECT_TRUE(registerPlatformServices(services, std::move(inOrder)));
    EXPECT_NE(services.find(ServiceKind::StartAtLogin), nullptr);

    PlatformServices other;
    std::vector<std::unique_ptr<PlatformService>> swapped;
    swapped.push_back(std::make_unique<FakeService>(ServiceKind::GlobalShortcuts));
    swapped.push_back(std::make_unique<FakeService>(ServiceKind::DeepLinks));
    EXPECT_FALSE(registerPlatformServices(other, std::move(swapped)));
    // DeepLinks came after GlobalShortcuts in the list and was never registered in other.
    EXPECT_EQ(other.find(ServiceKind::DeepLinks), nullptr);
}
