#pragma once
// The redo log group's page in the resource module "sorvr": its dialog and
// the controls the page works on and a host or a test names.

namespace sorvrg {

// The group's page.
enum : unsigned { kPage = 12553 };

enum : int {
    kNumber = 12528,     // the group's number
    kReuse = 12529,      // reuse existing files
    kNewFiles = 12530,   // new files of the size chosen
    kUnits = 12531,      // K or M
    kMembers = 12532,    // the member files
    kMemberFile = 12533, // the file name to add
    kAdd = 12534,
    kRemove = 12535,
    kBrowse = 12536,
    kSize = 12537, // the size's number
};

} // namespace sorvrg
