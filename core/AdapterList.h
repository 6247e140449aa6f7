#pragma once

#include "core/StringList.h"

// The names of the capture adapters chosen for a run, in the order they were chosen.
class CAdapterList : public CStringList {};
