#pragma once
// Registration point of the window shell's platform services. `run` registers
// them first, in this fixed order: deep links, native notifications, global
// shortcuts, start at login (with "--hidden"), updater. Each service sits behind
// its own Qt-free interface in this directory with a linux/ implementation.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace corvane::platform {

enum class ServiceKind { DeepLinks, Notifications, GlobalShortcuts, StartAtLogin, Updater };

inline constexpr std::array<ServiceKind, 5> kServiceOrder{ServiceKind::DeepLinks, ServiceKind::Notifications,
                                                          ServiceKind::GlobalShortcuts, ServiceKind::StartAtLogin,
                                                          ServiceKind::Updater};

std::string_view serviceName(ServiceKind kind);

class PlatformService {
public:
    virtual ~PlatformService() = default;
    virtual ServiceKind kind() const = 0;
};

class PlatformServices {
public:
    // Adds a service; fails when it would break the fixed order or is added twice.
    Expected<void> add(std::unique_ptr<PlatformService> service);
    PlatformService *find(ServiceKind kind) const;

private:
    std::vector<std::unique_ptr<PlatformService>> m_services;
};

// Registers the services this platform provides (given in their fixed order);
// fails, registering nothing more, at the first one out of order.
Expected<void> registerPlatformServices(PlatformServices &services,
                                        std::vector<std::unique_ptr<PlatformService>> available);

}  // namespace corvane::platform
