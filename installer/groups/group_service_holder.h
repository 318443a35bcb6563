#pragma once
// The one program-group service of the process, shared by reference count:
// the first user chooses and opens an implementation, the last one closes it.
//
// The choice: Program Manager when one answers over DDE; otherwise, on the
// Windows 95 family, shell links; otherwise Program Manager again, started
// as "progman.exe" (it is closed again when the last user releases the
// service with its flag set).

#include <memory>

#include "installer/groups/group_service_settings.h"
#include "installer/groups/program_group_service.h"

namespace pellam::installer {

// Settings for the implementations opened from now on.
void SetGroupServiceSettings(const GroupServiceSettings& settings);

bool AcquireGroupService();
// closeProgman: close Program Manager if the service started it.
void ReleaseGroupService(bool closeProgman);

// The open implementation, or nullptr when no one holds the service.
ProgramGroupService* CurrentGroupService();
// Puts shell links in place of a Program Manager that took the conversation
// but left its last command unanswered (one that has died or hangs, as
// Wine's did on an empty argument after a blank); its groups are folders of
// the same Programs folder. False, and nothing changed, otherwise.
bool SwitchGroupServiceToShellLinks();
// Shell links beside the Program Manager now held, opened: the Programs
// folder where the installer put items (and their groups' folders) when a
// Program Manager fell silent. Nothing when no one holds the service, when
// it is shell links itself, or when the links cannot be opened.
std::unique_ptr<ProgramGroupService> OpenShellLinksBeside();
int GroupServiceUsers();
bool GroupServiceStartedProgman();

// Holds the service for a scope; `service()` is nullptr when acquiring failed.
class GroupServiceUse {
public:
    GroupServiceUse() : acquired_(AcquireGroupService()) {}
    ~GroupServiceUse() {
        if (acquired_) ReleaseGroupService(false);
    }
    GroupServiceUse(const GroupServiceUse&) = delete;
    GroupServiceUse& operator=(const GroupServiceUse&) = delete;

    ProgramGroupService* service() const { return acquired_ ? CurrentGroupService() : nullptr; }

private:
    bool acquired_;
};

}  // namespace pellam::installer
