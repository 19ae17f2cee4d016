// The small pictures of the file dialog: open and closed folders for its
// directory tree, and a picture for each kind of drive.
#pragma once

#include "win/types.h"

namespace win::ctl {

enum class FilePicture { openFolder, closedFolder, floppy, fixedDisk, network, cdrom };

constexpr int kFilePictureWidth = 16;
constexpr int kFilePictureHeight = 11;

// Draws a picture with its top left corner at (x, y); what lies around
// its outline is left as it was.
void DrawFilePicture(HDC dc, int x, int y, FilePicture which);
// The picture of a drive of a kind of GetDriveType (DRIVE_CDROM included).
FilePicture DrivePicture(UINT driveType);

}  // namespace win::ctl
