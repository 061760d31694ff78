#pragma once

// The unit of a redo log size; every value other than 0 is written as "M",
// so the type holds any int.
enum SorvUnit : int {
    SorvUnitK = 0,
    SorvUnitM = 1,
};
