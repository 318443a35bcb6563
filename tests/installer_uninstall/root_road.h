#pragma once
// The way out of a directory's last installation: the uninstaller leaves
// the directory for the root of the drive through cvmove.exe, which the
// Windows directory holds while a test runs.

namespace pellam::installer {

// cvmove.exe into the Windows directory, and nothing of an earlier road
// left: no "CVMAIN" entries in win.ini, no uninstaller files in C:\.
void PlaceRootRoad();
// Takes cvmove.exe, its order file and the root's files away again, once
// the last program of the road has let go of them.
void RemoveRootRoad();

}  // namespace pellam::installer
