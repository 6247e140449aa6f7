#pragma once

// The call model's part of the program's wiring: the Skinny layer of TCP, and the statistics
// dump's figures of the call lists, the registration table and the endpoint list.
void InstallCallsSupport();
