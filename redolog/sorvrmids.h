#pragma once
// The redo log member's page in the resource module "sorvr": its dialog and
// the controls the page works on and a host or a test names.

namespace sorvrm {

// The member's page.
enum : unsigned { kPage = 12554 };

enum : int {
    kReuse = 12529,   // reuse an existing file
    kNoReuse = 12530, // create the file
    kGroups = 12538,  // the group the member belongs to
    kName = 12539,    // the member's file name
};

} // namespace sorvrm
