#pragma once

// The unit of a redo log size; every value other than 0 is written as "M".
enum SorvUnit {
    SorvUnitK = 0,
    SorvUnitM = 1,
};
