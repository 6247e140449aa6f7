// Any bytes as the alerts-and-alarms file: the load must keep the current value of every flag
// and threshold it cannot read, and what a save writes of the record must read back to the same
// file text.
#include "media/AlarmThresholds.h"
#include "tests/kit/FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = testkit::FuzzFolder::Write("AlertsAlarms.cfg", data, size).string();
    CAlarmThresholds thresholds;
    thresholds.Load(path);
    (void)thresholds.GetLoadProblem();
    (void)thresholds.GetDuplicateAlertThreshold();
    (void)thresholds.GetDuplicateAlarmThreshold();

    // The file holds thresholds to two places: after one round through it a record holds what
    // the file can hold, and a second round changes nothing.
    const std::string first = (testkit::FuzzFolder::Path() / "first.cfg").string();
    const std::string second = (testkit::FuzzFolder::Path() / "second.cfg").string();
    if (!thresholds.Save(first))
        std::abort();
    CAlarmThresholds once;
    once.Load(first);
    if (!once.Save(second))
        std::abort();
    CAlarmThresholds twice;
    twice.Load(second);
    if (!twice.Save(first) || FileText(first) != FileText(second))
        std::abort();
    return 0;
}
