#pragma once

#include "core/StringList.h"

// Addresses on one side (public or private) of the network-edge devices.
class CDirectionList : public CStringList {};
