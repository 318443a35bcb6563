#pragma once
// The drive types and free space of this machine's drives, as the medium's
// classification and FindCdDrive ask for them.

#include "core/installer/media/find_cd_drive.h"

namespace pellam::installer {

class SystemDrives : public DriveQuery {
public:
    DriveType driveType(char letter) override;
    bool driveSpace(char letter, DriveSpace& space) override;
};

}  // namespace pellam::installer
