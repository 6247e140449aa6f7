#pragma once

#include <string>

class CVoIPCall;

// The detail texts of the signalling rows of a call or registration (RAS, H.225.0, H.245 and
// SIP rows; frames and media are left out), oldest row first, as the call trace files and the
// packet views ask for them: each led by the line
//   "detail\t<call|registration>\t<identifier>\t<row number>\t<row text>"
// then the text with its packet header, then an empty line. The caller makes sure nothing
// changes the call meanwhile (the analyzer has let it go or has stopped).
std::string ReplayDetailTexts(CVoIPCall& call, bool registration);
