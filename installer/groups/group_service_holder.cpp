#include "installer/groups/group_service_holder.h"

#include <memory>

#include "installer/groups/progman_groups.h"
#include "installer/groups/shell_link_groups.h"

namespace pellam::installer {

namespace {

struct GroupServiceHolder {
    GroupServiceSettings settings;
    std::unique_ptr<ProgramGroupService> service;
    int users = 0;
    bool startedProgman = false;
};

GroupServiceHolder& Holder() {
    static GroupServiceHolder holder;
    return holder;
}

bool IsWindows95Family() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

std::unique_ptr<ProgramGroupService> ChooseService(const GroupServiceSettings& settings, bool& startedProgman) {
    auto progman = std::make_unique<ProgmanGroups>(settings);
    if (progman->Open(false)) {
        if (!progman->answeredByShell()) return progman;
        // The shell answering for the Program Manager keeps groups as folders
        // of the Programs folder and items as links, as the links service
        // does, but opens a folder window for every group it creates or
        // shows, over the installer's dialogs and on unattended runs too:
        // the folders and links are written directly instead.
        auto links = std::make_unique<ShellLinkGroups>(settings);
        if (links->Open(false)) {
            progman->Close(false);
            return links;
        }
        return progman;
    }
    std::unique_ptr<ProgramGroupService> service = std::move(progman);
    if (IsWindows95Family()) {
        service = std::make_unique<ShellLinkGroups>(settings);
        if (service->Open(false)) return service;
    }
    if (service->Open(true)) {
        startedProgman = true;
        return service;
    }
    return nullptr;
}

}  // namespace

void SetGroupServiceSettings(const GroupServiceSettings& settings) {
    Holder().settings = settings;
}

bool AcquireGroupService() {
    GroupServiceHolder& holder = Holder();
    if (holder.users == 0) {
        bool startedProgman = false;
        holder.service = ChooseService(holder.settings, startedProgman);
        // A failed choice leaves the count at zero, so no release is owed and the next call tries
        // again.
        if (!holder.service) return false;
        holder.startedProgman = startedProgman;
    }
    ++holder.users;
    return true;
}

void ReleaseGroupService(bool closeProgman) {
    GroupServiceHolder& holder = Holder();
    if (holder.users == 0) return;
    // Only the last release's flag counts: with two users the first takes the count from 2 to 1
    // and its closeProgman has no effect.
    if (--holder.users > 0) return;
    holder.service->Close(holder.startedProgman && closeProgman);
    holder.service.reset();
    holder.startedProgman = false;
}

bool SwitchGroupServiceToShellLinks() {
    GroupServiceHolder& holder = Holder();
    if (holder.users == 0 || !holder.service || !holder.service->stoppedAnswering()) return false;
    auto links = std::make_unique<ShellLinkGroups>(holder.settings);
    // The links must be open before the old service is closed, or a failure here would leave the
    // users with neither.
    if (!links->Open(false)) return false;
    holder.service->Close(holder.startedProgman);
    holder.startedProgman = false;
    // This destroys the old service, so a pointer got from CurrentGroupService before the switch
    // must be fetched again.
    holder.service = std::move(links);
    return true;
}

std::unique_ptr<ProgramGroupService> OpenShellLinksBeside() {
    GroupServiceHolder& holder = Holder();
    if (holder.users == 0 || !holder.service || dynamic_cast<ShellLinkGroups*>(holder.service.get())) return nullptr;
    auto links = std::make_unique<ShellLinkGroups>(holder.settings);
    if (!links->Open(false)) return nullptr;
    // The caller owns this one; it is not counted, and its destruction does not touch the held
    // service.
    return links;
}

ProgramGroupService* CurrentGroupService() {
    return Holder().service.get();
}

int GroupServiceUsers() {
    return Holder().users;
}

bool GroupServiceStartedProgman() {
    return Holder().startedProgman;
}

}  // namespace pellam::installer
