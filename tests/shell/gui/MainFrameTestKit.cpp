#include "tests/shell/gui/MainFrameTestKit.h"

#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/CaptureFile.h"
#include "capture/PCapAdapters.h"
#include "shell/AppGlobals.h"

#include <pcap/pcap.h>

#include <fstream>
#include <span>
#include <vector>

void MainFrameFixture::SetUp() {
    Configuration.SetDefaults();
    Configuration.SetStopAnalyzerOnImportEOF(true);
    RegistrationTable().RemoveAll();
    SipCallList().Clear();
    NoCaptureAdapters = 0;
    g_QuietMode.store(false);
}

void MainFrameFixture::TearDown() {
    doc.StopAnalyzer(false);
    doc.WaitForLoad(std::chrono::seconds(10));
    sink.reset();
    window.reset();
    ProcessPendingEvents();
    g_QuietMode.store(false);
    NoCaptureAdapters = 0;
}

CMainFrame* MainFrameFixture::Open(bool quiet) {
    window = std::make_shared<CMainFrameWindow>(quiet);
    if (!window->Create(doc))
        return nullptr;
    sink = std::make_unique<ScopedViewMessageSink>(window);
    doc.SetTitle("Untitled");
    window->Show(false);
    ProcessPendingEvents();
    return window->GetFrame();
}

bool WriteNativeRecording(const std::filesystem::path& capture, const std::filesystem::path& out) {
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* file = pcap_open_offline(capture.c_str(), error);
    if (file == nullptr)
        return false;
    std::vector<uint8_t> bytes(NativeCaptureFile::kMagic.begin(), NativeCaptureFile::kMagic.end());
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    while (pcap_next_ex(file, &header, &data) == 1)
        NativeCaptureFile::AppendRecord(bytes, std::span<const uint8_t>(data, header->caplen),
                                        static_cast<int32_t>(header->ts.tv_sec),
                                        static_cast<int32_t>(header->ts.tv_usec));
    pcap_close(file);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return bytes.size() > NativeCaptureFile::kMagicSize;
}
