#pragma once

// The capture layers' part of the program's wiring: the statistics dump's figures that the
// capture owns (processed frames, the flow list, the Data and Packet Dump queues, the watches
// and call filters). The other folders' analyzers plug into these layers themselves.
void InstallCaptureAnalysis();
