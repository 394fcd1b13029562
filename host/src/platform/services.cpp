/*
 * Keeps the platform services in the fixed order of kServiceOrder and looks them up by kind. add
 * accepts a service only when its kind comes strictly later in that order than the last one
 * stored. Because of that rule, the vector stays sorted and no kind can appear twice. find walks
 * the vector looking for the kind, and registerPlatformServices feeds add one service at a time.
 */
#include "platform/services.h"

#include <algorithm>
#include <string>

namespace corvane::platform {

std::string_view serviceName(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::DeepLinks:
            return "deep links";
        case ServiceKind::Notifications:
            return "notifications";
        case ServiceKind::GlobalShortcuts:
            return "global shortcuts";
        case ServiceKind::StartAtLogin:
            return "start at login";
        case ServiceKind::Updater:
            return "updater";
    }
    // Reached only for a value outside the enum's named cases, such as one made by a cast.
    return "unknown";
}

namespace {
std::size_t orderOf(ServiceKind kind) {
    return std::size_t(std::find(kServiceOrder.begin(), kServiceOrder.end(), kind) - kServiceOrder.begin());
}
}  // namespace

Expected<void> PlatformServices::add(std::unique_ptr<PlatformService> service) {
    if (!service) return makeError(ErrorKind::Invalid, "no service given");
    // The comparison is >=, so both an earlier kind and the same kind are refused. For example,
    // with Notifications (position 1) stored last, DeepLinks (0) fails and so does a second
    // Notifications (1).
    if (!m_services.empty() && orderOf(m_services.back()->kind()) >= orderOf(service->kind())) {
        return makeError(ErrorKind::Invalid, "platform service \"" + std::string(serviceName(service->kind())) +
                                                 "\" registered out of order");
    }
    m_services.push_back(std::move(service));
    return {};
}

PlatformService *PlatformServices::find(ServiceKind kind) const {
    for (const auto &s : m_services) {
        if (s->kind() == kind) return s.get();
    }
    return nullptr;
}

Expected<void> registerPlatformServices(PlatformServices &services,
                                        std::vector<std::unique_ptr<PlatformService>> available) {
    for (auto &service : available) {
        // Stops at the first refusal. Services added before it stay registered, and the
        // unique_ptrs not yet moved are destroyed with `available`.
        if (auto added = services.add(std::move(service)); !added) return added;
    }
    return {};
}

}  // namespace corvane::platform
