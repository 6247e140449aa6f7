#pragma once

// H.323's part of the program's wiring: the ASN.1 decoders, the RAS detector and the RAS,
// H.225.0 and H.245 analyzers. 0, or the decoders' failure (the program cannot run then).
int InstallH323Analysis();
