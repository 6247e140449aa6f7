// The number-to-text tables of the peer object, each with the row for a number it does not
// know.
#include "peer/PeerTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
    int number;
    const char* text;
};

void ExpectTable(std::string (*table)(int), const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases)
        EXPECT_EQ(table(c.number), c.text) << "number " << c.number;
}

TEST(PeerTexts, StatusTable) {
    ExpectTable(PeerStatusText, {{0, "Offline"},
                                 {1, "Online"},
                                 {2, "Receiving"},
                                 {3, "Controller"},
                                 {4, "Remote"},
                                 {5, "Active"},
                                 {6, "In Use"},
                                 {7, "Disconnected"},
                                 {999, "Undefined"},
                                 {8, "Undocumented Status"},
                                 {-1, "Undocumented Status"}});
}

TEST(PeerTexts, ApplicationTypeTable) {
    ExpectTable(PeerAppTypeText, {{0, "Vantora"},
                                  {1, "Pardex"},
                                  {2, "Quorin"},
                                  {3, "Daemon"},
                                  {4, "Aggregator"},
                                  {5, "Probe"},
                                  {6, "Third Party"},
                                  {100, "Test App"},
                                  {999, "Undefined"},
                                  {7, "Undocumented Application Type"},
                                  {-1, "Undocumented Application Type"}});
}

TEST(PeerTexts, LifespanTable) {
    ExpectTable(PeerLifespanText, {{0, "Transient"},
                                   {1, "Permanent"},
                                   {2, "Temporary"},
                                   {3, "Maintenance"},
                                   {4, "De-activated"},
                                   {5, "Testing"},
                                   {999, "Undefined"},
                                   {6, "Undocumented Lifespan Type"}});
}

// Privacy has no "Undefined" row: 999 is as unknown as any other number.
TEST(PeerTexts, PrivacyTable) {
    ExpectTable(PeerPrivacyText, {{0, "Public"},
                                  {1, "Invitation Only"},
                                  {2, "Private"},
                                  {3, "Undocumented Privacy Type"},
                                  {999, "Undocumented Privacy Type"}});
}

TEST(PeerTexts, ModeTable) {
    ExpectTable(PeerModeText, {{0, "Initiate Calls"},
                               {1, "Answer Calls"},
                               {2, "Unattended Answer"},
                               {3, "Proxy Server"},
                               {4, "Gatekeeper"},
                               {5, "Registration Test"},
                               {6, "Multi-Line Initiate"},
                               {7, "Multi-Line Answer"},
                               {8, "Analyze Network"},
                               {9, "Record Only"},
                               {10, "Analyze & Record"},
                               {11, "Aggregator"},
                               {12, "Zedoro"},
                               {999, "Undefined"},
                               {13, "Unknown..."},
                               {-1, "Unknown..."}});
}

} // namespace
