#include "h323/H323Install.h"

#include "h323/H323Detectors.h"

int InstallH323Analysis() {
    return InstallH323Detectors();
}
