#pragma once
// The controls, dialogs and pictures of the backup wizard's pages in the
// resource module "sorvr": what the pages work on and what a host that
// drives them names.

namespace sorvtsw {

enum : int {
    // Page 1, dialog 12555: the backup mode.
    kDatabaseDown = 12511,
    kDatabaseUp = 12512,
    kTablespacesOffline = 12513,
    kTablespacesOnline = 12514,
    // Page 2, dialog 12556: the tablespaces.
    kAvailable = 12544,
    kAdd = 12545,
    kRemove = 12546,
    kChosen = 12547,
    // Page 4, dialog 12557: the destination.
    kTape = 12501,
    kDirectory = 12502,
    kCommand = 12503,
    kCommandEdit = 12505,
    kDirectoryEdit = 12506,
    kTapeEdit = 12507,
    kTapeLabel = 12516,
    kDirectoryLabel = 12518,
    kCommandHint = 12522,
    kCommandLabel = 12600,
    // Page 5, dialog 12558: the script file.
    kScriptFile = 12524,
    kBrowse = 12527,
};

// The dialogs (templates) of the four pages.
enum : unsigned {
    kPageMode = 12555,
    kPageTablespaces = 12556,
    kPageDestination = 12557,
    kPageScript = 12558,
};

// The pictures of the four pages.
enum : unsigned {
    kPicturePage1 = 12548,
    kPicturePage2 = 12549,
    kPicturePage4 = 12550,
    kPicturePage5 = 12551,
};

} // namespace sorvtsw
