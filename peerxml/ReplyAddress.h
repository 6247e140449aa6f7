#pragma once

#include <string>

class CSipLineSet;

// Where a reply or a report is sent: the address the caller proposes, the reply address of the
// options, or (for a received peer message) the address its Via line names, as the options'
// reply address modes choose. Each returns true when it chose an address; otherwise `address`
// and `port` are left as they were.
bool ChooseReplyAddress(std::string& address, int& port, const std::string& proposedAddress,
                        int proposedPort);
bool ChooseReplyAddressFromMessage(std::string& address, int& port, CSipLineSet* message,
                                   const std::string& proposedAddress, int proposedPort);
