#pragma once

#include "ui/model/DetailList.h"

#include <memory>
#include <vector>

class CEndpoint;

// The Endpoints set's lists: the selected endpoint's call counts and times (5601), its recent
// calls newest first (5602), and the top talkers (5603).

void FillEndpointSummary(CDetailList& list, const CEndpoint& endpoint);
// One row per history entry, the newest on top; rebuilt only when the history changed.
void FillEndpointHistory(CDetailList& list, const CEndpoint& endpoint);
// The first `count` endpoints of the top list, one row each.
void FillTopTalkers(CDetailList& list, const std::vector<std::shared_ptr<CEndpoint>>& top,
                    int count);
