// The file dialog's pictures (see ctl_filepics.h), drawn pixel by pixel
// from the small maps below, in the 16 colours:
//
//   '#' black   'y' yellow   'o' dark yellow   'w' white
//   's' light grey   'g' dark grey   'G' green   '.' left as it is
#include "controls/ctl_filepics.h"

#include "win/draw.h"
#include "win/session.h"

namespace win::ctl {
namespace {

using Map = const char* const[kFilePictureHeight];

Map kOpenFolder = {
    "................",
    "..####..........",
    ".#oooo#.........",
    "#oooooo######...",
    "#oooo##########.",
    "#ooo#yyyyyyyyy#.",
    "#oo#yyyyyyyyy#..",
    "#o#yyyyyyyyy#...",
    "##yyyyyyyyy#....",
    "###########.....",
    "................",
};

Map kClosedFolder = {
    "................",
    "..####..........",
    ".#oooo#.........",
    "#############...",
    "#yyyyyyyyyyy#...",
    "#yyyyyyyyyyy#...",
    "#yyyyyyyyyyy#...",
    "#yyyyyyyyyyy#...",
    "#yyyyyyyyyyy#...",
    "#############...",
    "................",
};

Map kFloppy = {
    "................",
    "................",
    "..############..",
    ".#wwwwwwwwwwww#.",
    "################",
    "#ssssssssssssss#",
    "#ss#########sss#",
    "#ssssssssssssss#",
    "################",
    "................",
    "................",
};

Map kFixedDisk = {
    "................",
    "................",
    "..############..",
    ".#wwwwwwwwwwww#.",
    "################",
    "#ssssssssssssss#",
    "#ssssssssssGGss#",
    "#ssssssssssssss#",
    "################",
    "................",
    "................",
};

Map kNetwork = {
    "..############..",
    ".#wwwwwwwwwwww#.",
    "################",
    "#ssssssssssssss#",
    "#ssssssssssGGss#",
    "################",
    ".......##.......",
    ".......##.......",
    "################",
    "................",
    "................",
};

Map kCdrom = {
    "................",
    "................",
    "..############..",
    ".#wwwwwwwwwwww#.",
    "################",
    "#sss######sssss#",
    "#sssggggggsGGss#",
    "#ssssssssssssss#",
    "################",
    "................",
    "................",
};

COLORREF ColourOf(char c) {
  switch (c) {
    case '#': return RGB(0, 0, 0);
    case 'y': return RGB(255, 255, 0);
    case 'o': return RGB(128, 128, 0);
    case 'w': return RGB(255, 255, 255);
    case 's': return RGB(192, 192, 192);
    case 'g': return RGB(128, 128, 128);
    default: return RGB(0, 255, 0);
  }
}

const Map& MapOf(FilePicture which) {
  switch (which) {
    case FilePicture::openFolder: return kOpenFolder;
    case FilePicture::closedFolder: return kClosedFolder;
    case FilePicture::floppy: return kFloppy;
    case FilePicture::network: return kNetwork;
    case FilePicture::cdrom: return kCdrom;
    default: return kFixedDisk;
  }
}

}  // namespace

void DrawFilePicture(HDC dc, int x, int y, FilePicture which) {
  const Map& map = MapOf(which);
  for (int row = 0; row < kFilePictureHeight; ++row)
    for (int col = 0; col < kFilePictureWidth; ++col)
      if (map[row][col] != '.') SetPixel(dc, x + col, y + row, ColourOf(map[row][col]));
}

FilePicture DrivePicture(UINT driveType) {
  switch (driveType) {
    case DRIVE_REMOVABLE: return FilePicture::floppy;
    case DRIVE_REMOTE: return FilePicture::network;
    case DRIVE_CDROM: return FilePicture::cdrom;
    default: return FilePicture::fixedDisk;
  }
}

}  // namespace win::ctl
