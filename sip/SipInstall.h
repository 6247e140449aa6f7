#pragma once

// SIP's part of the program's wiring: the analyzer of SIP over UDP (with its look-ahead and its
// statistics' reset), and the stream layer that hands it the messages of SIP over TCP.
void InstallSipAnalysis();
