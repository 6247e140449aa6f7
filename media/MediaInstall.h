#pragma once

// The media's part of the program's wiring: calls get their media streams and the roll-up its
// media sink, the RTP and RTCP flows reach their analyzers, and the statistics dump reads the
// rogue list and the duplicate-destination list.
void InstallMediaAnalysis();
