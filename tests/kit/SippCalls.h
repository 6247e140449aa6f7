#pragma once

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SippPorts.h"

#include <filesystem>
#include <string>

namespace testkit {

// SIP calls with RTP between two sipp processes on 127.0.0.1 (Debian package sip-tester): a
// callee that echoes the media (sipp's "uas" scenario) and a caller that plays sipp's G.711
// A-law recording (the "uac_pcap" scenario, with RFC 2833 key presses), on the ports of
// `ports` (which must outlive this object). Tests run side by side, each with ports of its own.
class SippCalls {
public:
    SippCalls(const std::filesystem::path& folder, const SippPorts& ports);
    ~SippCalls();
    SippCalls(const SippCalls&) = delete;
    SippCalls& operator=(const SippCalls&) = delete;

    // Whether sipp and its recording are installed.
    static bool Available();

    // Places `calls` calls, one a second, to the user `service` of the callee, and returns once
    // the caller has ended: true when every call succeeded. The caller's screen goes to *output.
    bool Run(int calls, std::string* output, const std::string& service = "service");
    // Places one call that the caller never ends (the scenario `scenario`, a sipp XML file that
    // makes the file "answered" in the folder once it has acknowledged the answer) and returns
    // once it is answered: true then. The caller goes on until the object goes.
    bool StartCallLeftUp(const std::filesystem::path& scenario, std::string* output);

private:
    // Starts the callee unless it runs; false when it cannot start.
    bool StartCallee();

    std::filesystem::path m_folder;
    const SippPorts& m_ports;
    ChildProcess m_callee;
    ChildProcess m_caller;
};

} // namespace testkit
